#!/usr/bin/env python3
"""Serves the web form of Tipsograph from a folder, with the headers that
make the page cross-origin isolated (its threads need that).

    serve.py SITE [--port N] [--listen ADDRESS] [--cert FILE --key FILE]
                  [--no-isolation] [--timeout SECONDS] [--answers N]

--no-isolation leaves those headers out, as a plain static file host does;
the site's service worker then makes the page isolated itself.
Listens on 127.0.0.1 unless --listen names another address (0.0.0.0 for
every interface). A browser runs the page only from a secure origin: this
machine's own address, or https, which --cert and --key turn on. --port 0
takes a free port. The address is printed once the server listens.

A file of a kind that compresses (the page, its scripts, the module, the
manifest, the icon) is sent gzip-compressed to a browser that accepts it;
each file is compressed once while it stays the same.

Only the site's regular files are served: no listing of a folder, no name
that starts with a dot, no symbolic link followed below SITE. One thread
serves every connection, reading each one's TLS handshake and request as
they come and sending its answer as the client takes it, so a slow one
holds up no other. A connection that has not sent its whole request within
--timeout seconds (10 by default), its TLS handshake included, or that
takes nothing of its answer for as long, is closed. At most --answers
answers (32 by default) are under way at once, each held in memory; a
request beyond them is answered 503, to be tried again."""

import argparse
import email.utils
import errno
import io
import functools
import gzip
import http
import http.server
import os
import resource
import selectors
import socket
import ssl
import stat
import sys
import threading
import time
import traceback
import urllib.parse


class Handler(http.server.SimpleHTTPRequestHandler):
    server_version = 'Tipsograph'
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        '.js': 'text/javascript',
        '.wasm': 'application/wasm',
        '.ico': 'image/x-icon',
        '.webmanifest': 'application/manifest+json',
    }

    # Seconds a connection may stay silent within its request.
    timeout = 10.0

    def version_string(self):
        return self.server_version

    def end_headers(self):
        if self.server.isolation:
            self.send_header('Cross-Origin-Opener-Policy', 'same-origin')
            self.send_header('Cross-Origin-Embedder-Policy', 'require-corp')
            self.send_header('Cross-Origin-Resource-Policy', 'same-origin')
        self.send_header('Cache-Control', 'no-cache')
        self.send_header('X-Content-Type-Options', 'nosniff')
        super().end_headers()

    def log_message(self, format, *args):
        if self.server.verbose:
            super().log_message(format, *args)

    def send_head(self):
        """The headers of the file asked for, and the file open for the body;
        None when an error or a redirection has been sent instead."""
        path = urllib.parse.urlsplit(self.path).path
        names = [name for name in urllib.parse.unquote(path).split('/') if name]
        if any(name.startswith('.') or '\0' in name for name in names):
            self.send_error(http.HTTPStatus.NOT_FOUND)
            return None
        try:
            fd, info, name = self.open_in_site(names, path.endswith('/'))
        except OSError as error:
            busy = error.errno in (errno.EMFILE, errno.ENFILE)
            self.send_error(http.HTTPStatus.SERVICE_UNAVAILABLE if busy else
                            http.HTTPStatus.NOT_FOUND)
            return None
        if fd is None:  # a folder asked for without its slash
            self.send_response(http.HTTPStatus.MOVED_PERMANENTLY)
            parts = urllib.parse.urlsplit(self.path)
            self.send_header('Location', urllib.parse.urlunsplit(
                (parts[0], parts[1], parts[2] + '/', parts[3], parts[4])))
            self.send_header('Content-Length', '0')
            self.end_headers()
            return None
        body = os.fdopen(fd, 'rb')
        kind = self.guess_type(name)
        compressible = kind in self.COMPRESSIBLE
        if self.not_modified(info):
            self.send_response(http.HTTPStatus.NOT_MODIFIED)
            if compressible:
                self.send_header('Vary', 'Accept-Encoding')
            self.end_headers()
            body.close()
            return None
        size = info.st_size
        packing = compressible and self.accepts_gzip()
        if packing:
            packed = self.server.compressed(body, info)
            body.close()
            body = io.BytesIO(packed)
            size = len(packed)
        self.send_response(http.HTTPStatus.OK)
        self.send_header('Content-type', kind)
        if compressible:
            self.send_header('Vary', 'Accept-Encoding')
        if packing:
            self.send_header('Content-Encoding', 'gzip')
        self.send_header('Content-Length', str(size))
        self.send_header('Last-Modified', self.date_time_string(info.st_mtime))
        self.end_headers()
        return body

    # The kinds of file sent compressed where the browser accepts it.
    COMPRESSIBLE = {'text/html', 'text/javascript', 'application/wasm',
                    'application/manifest+json', 'image/x-icon'}

    def accepts_gzip(self):
        """Whether the request's Accept-Encoding takes gzip (a q of 0 refuses it)."""
        for part in self.headers.get('Accept-Encoding', '').split(','):
            fields = [f.strip() for f in part.split(';')]
            if fields[0].lower() not in ('gzip', '*'):
                continue
            q = 1.0
            for field in fields[1:]:
                if field.lower().startswith('q='):
                    try:
                        q = float(field[2:])
                    except ValueError:
                        q = 0.0
            return q > 0
        return False

    def open_in_site(self, names, folder_asked):
        """Opens the regular file at names below the site, or the
        index.html of the folder there, each step a real folder or file,
        never a link. Returns its descriptor, status and name, or (None,
        None, None) for a folder asked for without its slash; raises
        OSError for anything else."""
        fd = os.open(self.directory, os.O_RDONLY | os.O_DIRECTORY | os.O_CLOEXEC)
        name = names[-1] if names else ''
        try:
            for name in names:
                fd = self.step(fd, name)
            info = os.fstat(fd)
            if stat.S_ISDIR(info.st_mode):
                fd = self.step(fd, 'index.html')
                name = 'index.html'
                info = os.fstat(fd)
                if names and not folder_asked and stat.S_ISREG(info.st_mode):
                    os.close(fd)
                    return None, None, None
            elif folder_asked:
                raise NotADirectoryError('a file asked for as a folder')
            if not stat.S_ISREG(info.st_mode):
                raise IsADirectoryError('not a regular file')
            return fd, info, name
        except BaseException:
            os.close(fd)
            raise

    @staticmethod
    def step(folder, name):
        """Opens name in the folder open at folder, and closes that. Only a
        file or a folder is ever opened (looked at first), and the open
        follows no link that may have been put there since."""
        seen = os.stat(name, dir_fd=folder, follow_symlinks=False)
        if not (stat.S_ISDIR(seen.st_mode) or stat.S_ISREG(seen.st_mode)):
            raise FileNotFoundError(name)
        fd = os.open(name, os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK | os.O_CLOEXEC,
                     dir_fd=folder)
        info = os.fstat(fd)
        if (info.st_dev, info.st_ino) != (seen.st_dev, seen.st_ino):
            os.close(fd)
            raise FileNotFoundError(name)
        os.close(folder)
        return fd

    def not_modified(self, info):
        since = self.headers.get('If-Modified-Since')
        if since is None or self.headers.get('If-None-Match') is not None:
            return False
        try:
            when = email.utils.parsedate_to_datetime(since)
        except (TypeError, ValueError, IndexError, OverflowError):
            return False
        if when is None or when.tzinfo is None:
            return False
        return int(info.st_mtime) <= when.timestamp()


class CompressedFiles:
    """A server's gzip forms of the files it sends, made once for each state
    of a file: what Handler asks its server for."""

    # Compressed files kept, the least recently made going first.
    MOST_COMPRESSED = 64

    def compressed(self, body, info):
        """The gzip form of the open file body whose status is info."""
        key = (info.st_dev, info.st_ino)
        state = (info.st_size, info.st_mtime_ns)
        with self.packing:
            kept = self.packed.get(key)
            if kept is not None and kept[0] == state:
                return kept[1]
        packed = gzip.compress(body.read(), compresslevel=9, mtime=0)
        with self.packing:
            self.packed.pop(key, None)
            while len(self.packed) >= self.MOST_COMPRESSED:
                self.packed.pop(next(iter(self.packed)))
            self.packed[key] = (state, packed)
        return packed

    def __init__(self, *args, **kwargs):
        self.packed = {}  # (device, inode) -> ((size, mtime), gzip bytes)
        self.packing = threading.Lock()
        super().__init__(*args, **kwargs)


class Exchange(Handler):
    """One request, read whole by the server, answered into memory: the
    server sends the answer as the client takes it."""

    def setup(self):
        self.rfile = io.BytesIO(self.request)
        self.wfile = io.BytesIO()

    def finish(self):
        pass


class Connection:
    """A client's connection and where it stands: its TLS handshake, its
    request coming in, or its answer going out."""

    HANDSHAKE, REQUEST, ANSWER = range(3)

    def __init__(self, sock, address, stage, deadline):
        self.sock = sock
        self.address = address
        self.stage = stage
        self.deadline = deadline
        self.request = bytearray()
        self.answer = memoryview(b'')


class Server(CompressedFiles, http.server.HTTPServer):
    """One thread and one selector serve every connection: each one's TLS
    handshake and request are read as they come, its answer is made whole
    in memory and sent as the client takes it. A connection that has not
    sent its whole request within the timeout, or that takes nothing of its
    answer for as long, is closed. No error of one connection, nor a lack
    of descriptors or memory, ends the server."""

    # Room for a crowd arriving at once: each waits only for its accept.
    request_queue_size = 1024
    # Descriptors kept for the connections being answered and their files.
    RESERVE = 64
    # Answers being sent at once, each held in memory; a request beyond
    # them is answered 503 at once.
    MOST_ANSWERING = 32
    # The longest request taken: a GET has no body.
    MOST_REQUEST = 64 * 1024
    BUSY = (b'HTTP/1.0 503 Service Unavailable\r\nServer: Tipsograph\r\n'
            b'Retry-After: 1\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n'
            b'Connection: close\r\n\r\nbusy\n')

    def __init__(self, address, site, tls, timeout, isolation, verbose,
                 answering=MOST_ANSWERING):
        self.tls = tls
        self.connection_timeout = timeout
        self.isolation = isolation
        self.verbose = verbose
        self.most_answering = answering
        files = resource.getrlimit(resource.RLIMIT_NOFILE)[0]
        self.most_waiting = (1 << 20 if files == resource.RLIM_INFINITY else
                             max(16, files - self.RESERVE))
        self.exchange = functools.partial(Exchange, directory=site)
        super().__init__(address, None)

    def serve_forever(self, poll_interval=0.5):
        self.socket.setblocking(False)
        self.arriving = {}   # socket: Connection, the oldest first
        self.answering = {}  # socket: Connection
        with selectors.DefaultSelector() as selector:
            self.selector = selector
            selector.register(self.socket, selectors.EVENT_READ)
            while True:
                for key, _ in selector.select(timeout=poll_interval):
                    if key.fileobj is self.socket:
                        self.accept_all()
                        continue
                    connection = key.data
                    try:
                        self.step(connection)
                    except Exception:  # noqa: BLE001: one connection's fault ends only it
                        if self.verbose:
                            traceback.print_exc()
                        self.drop(connection)
                self.drop_late(time.monotonic())

    def accept_all(self):
        deadline = time.monotonic() + self.connection_timeout
        while True:
            try:
                sock, address = self.socket.accept()
            except BlockingIOError:
                return
            except OSError as error:
                if error.errno not in (errno.EMFILE, errno.ENFILE, errno.ENOBUFS, errno.ENOMEM):
                    continue  # that one went away before it was accepted
                # Out of descriptors: the longest silent makes room, or,
                # with every connection being answered, the crowd waits.
                if not self.arriving:
                    time.sleep(0.01)
                    return
                self.drop(next(iter(self.arriving.values())))
                continue
            # The longest silent makes room for the newest.
            if len(self.arriving) >= self.most_waiting:
                self.drop(next(iter(self.arriving.values())))
            try:
                sock.setblocking(False)
                stage = Connection.REQUEST
                if self.tls is not None:
                    sock = self.tls.wrap_socket(sock, server_side=True,
                                                do_handshake_on_connect=False)
                    stage = Connection.HANDSHAKE
            except (OSError, ValueError):
                sock.close()
                continue
            connection = Connection(sock, address, stage, deadline)
            self.arriving[sock] = connection
            self.selector.register(sock, selectors.EVENT_READ, connection)

    def step(self, connection):
        """Takes the connection as far as it can go without waiting."""
        if connection.stage == Connection.HANDSHAKE:
            try:
                connection.sock.do_handshake()
            except ssl.SSLWantReadError:
                return self.wait_for(connection, selectors.EVENT_READ)
            except ssl.SSLWantWriteError:
                return self.wait_for(connection, selectors.EVENT_WRITE)
            connection.stage = Connection.REQUEST
            self.wait_for(connection, selectors.EVENT_READ)
        if connection.stage == Connection.REQUEST:
            self.read_request(connection)
        if connection.stage == Connection.ANSWER:
            self.send_answer(connection)
        return None

    def wait_for(self, connection, events):
        if self.selector.get_key(connection.sock).events != events:
            self.selector.modify(connection.sock, events, connection)

    def read_request(self, connection):
        while True:
            try:
                data = connection.sock.recv(self.MOST_REQUEST)
            except (BlockingIOError, ssl.SSLWantReadError):
                return self.wait_for(connection, selectors.EVENT_READ)
            except ssl.SSLWantWriteError:
                return self.wait_for(connection, selectors.EVENT_WRITE)
            if not data:
                return self.drop(connection)
            connection.request += data
            if b'\r\n\r\n' in connection.request or b'\n\n' in connection.request:
                return self.answer(connection)
            if len(connection.request) > self.MOST_REQUEST:
                return self.drop(connection)

    def answer(self, connection):
        del self.arriving[connection.sock]
        if len(self.answering) >= self.most_answering:
            answer = self.BUSY
        else:
            try:
                answer = self.exchange(bytes(connection.request), connection.address,
                                       self).wfile.getbuffer()
            except MemoryError:
                answer = self.BUSY
        connection.request = None
        connection.answer = memoryview(answer)
        connection.stage = Connection.ANSWER
        connection.deadline = time.monotonic() + self.connection_timeout
        self.answering[connection.sock] = connection
        self.wait_for(connection, selectors.EVENT_WRITE)

    def send_answer(self, connection):
        while connection.answer:
            try:
                sent = connection.sock.send(connection.answer[:256 * 1024])
            except (BlockingIOError, ssl.SSLWantWriteError):
                return self.wait_for(connection, selectors.EVENT_WRITE)
            except ssl.SSLWantReadError:
                return self.wait_for(connection, selectors.EVENT_READ)
            connection.answer = connection.answer[sent:]
            connection.deadline = time.monotonic() + self.connection_timeout
        if self.tls is None:
            try:
                connection.sock.shutdown(socket.SHUT_WR)
            except OSError:
                pass
        return self.drop(connection)

    def drop(self, connection):
        """Closes the connection, at whatever stage it is."""
        sock = connection.sock
        if self.arriving.pop(sock, None) is None:
            self.answering.pop(sock, None)
        try:
            self.selector.unregister(sock)
        except (KeyError, ValueError):
            pass
        try:
            sock.close()
        except OSError:
            pass

    def drop_late(self, now):
        """Closes the connections whose time is up: those still arriving in
        the order they came, the fewer being answered each."""
        while self.arriving:
            oldest = next(iter(self.arriving.values()))
            if oldest.deadline > now:
                break
            self.drop(oldest)
        for connection in [c for c in self.answering.values() if c.deadline <= now]:
            self.drop(connection)

    def handle_error(self, request, client_address):
        # A client that goes away is no error of the server's.
        if self.verbose:
            super().handle_error(request, client_address)


def raise_open_file_limit():
    """Lets this process hold as many connections as the system allows it."""
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if hard == resource.RLIM_INFINITY:
        hard = max(soft, 65536) if soft != resource.RLIM_INFINITY else soft
    if soft != resource.RLIM_INFINITY and soft < hard:
        try:
            resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
        except (ValueError, OSError):
            pass


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('site')
    parser.add_argument('--port', type=int, default=8000)
    parser.add_argument('--listen', default='127.0.0.1')
    parser.add_argument('--cert')
    parser.add_argument('--key')
    parser.add_argument('--no-isolation', action='store_true',
                        help='send no cross-origin isolation headers')
    parser.add_argument('--timeout', type=float, default=10.0,
                        help='seconds a connection may stay silent or take for its handshake')
    parser.add_argument('--answers', type=int, default=Server.MOST_ANSWERING,
                        help='answers under way at once; a request beyond them gets 503')
    parser.add_argument('--verbose', action='store_true')
    options = parser.parse_args()
    if bool(options.cert) != bool(options.key):
        parser.error('--cert and --key go together')
    if not options.timeout > 0:
        parser.error('--timeout must be more than 0')
    if options.answers < 1:
        parser.error('--answers must be 1 or more')

    raise_open_file_limit()
    tls = None
    scheme = 'http'
    if options.cert:
        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls.load_cert_chain(options.cert, options.key)
        scheme = 'https'
    server = Server((options.listen, options.port), os.path.abspath(options.site), tls,
                    options.timeout, not options.no_isolation, options.verbose, options.answers)
    host, port = server.server_address[:2]
    shown = 'localhost' if host == '127.0.0.1' else host
    print(f'Tipsograph is served at {scheme}://{shown}:{port}/', flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == '__main__':
    sys.exit(main())
