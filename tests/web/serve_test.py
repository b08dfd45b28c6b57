#!/usr/bin/python3
"""The web form's server (web/tools/serve.py) against what a network may
send it: names outside the site's regular files, a thousand clients that
connect and say nothing, a TLS client that never starts its handshake.
The server starts with an open-file limit below the crowd, as a login's
default may be, and must raise it itself; this test raises its own.

    serve_test.py
"""

import gzip
import http.client
import os
import selectors
import resource
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SERVER = os.path.join(os.path.dirname(os.path.dirname(HERE)), 'web', 'tools', 'serve.py')
CROWD = 1000
# The open-file limit the server starts with: below the crowd.
SERVER_FILES = 256
# A wait longer than this means it will not come.
PATIENCE = 60.0
INDEX = b'<!doctype html><title>site</title>\n'


def raise_open_file_limit(needed):
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if hard != resource.RLIM_INFINITY and hard < needed:
        raise AssertionError(f'the open-file limit is {hard}: the crowd needs {needed}')
    if soft != resource.RLIM_INFINITY and soft < needed:
        resource.setrlimit(resource.RLIMIT_NOFILE, (needed, hard))


def start_server(site, *arguments, fixed_limit=False):
    """serve.py on a free port of 127.0.0.1; returns the process and its URL.
    Its open-file limit is SERVER_FILES, a limit it may raise unless fixed."""
    def low_limit():
        hard = SERVER_FILES if fixed_limit else resource.getrlimit(resource.RLIMIT_NOFILE)[1]
        resource.setrlimit(resource.RLIMIT_NOFILE, (SERVER_FILES, hard))

    process = subprocess.Popen([sys.executable, SERVER, site, '--port', '0', *arguments],
                               stdout=subprocess.PIPE, text=True, preexec_fn=low_limit)
    line = process.stdout.readline()
    if '://' not in line:
        process.kill()
        raise RuntimeError(f'the server did not start: {line!r}')
    return process, line.split()[-1].replace('localhost', '127.0.0.1')


def stop_server(process):
    process.terminate()
    process.wait(timeout=30)
    process.stdout.close()


def make_site(root):
    """A site with what a careless or hostile folder may hold."""
    site = os.path.join(root, 'site')
    outside = os.path.join(root, 'outside')
    os.makedirs(os.path.join(site, 'assets'))
    os.makedirs(os.path.join(site, 'empty'))
    os.makedirs(os.path.join(site, '.git'))
    os.makedirs(outside)
    files = {
        'site/index.html': INDEX,
        'site/assets/page.js': b'var x = 1;\n',
        'site/assets/index.html': b'assets\n',
        'site/empty/readme.txt': b'not listed\n',
        'site/.env': b'SECRET=1\n',
        'site/.git/config': b'[core]\n',
        'outside/secret.txt': b'outside the site\n',
    }
    for name, data in files.items():
        with open(os.path.join(root, name), 'wb') as f:
            f.write(data)
    os.symlink('/etc/passwd', os.path.join(site, 'passwd'))
    os.symlink(outside, os.path.join(site, 'linked'))
    os.symlink('index.html', os.path.join(site, 'alias.html'))
    os.mkfifo(os.path.join(site, 'pipe'))
    return site


def get(url, path, context=None):
    """(status, headers, body) of a GET sent as written, path unchanged."""
    parts = url.split('/')[2].split(':')
    if context is None:
        connection = http.client.HTTPConnection(parts[0], int(parts[1]), timeout=PATIENCE)
    else:
        connection = http.client.HTTPSConnection(parts[0], int(parts[1]), timeout=PATIENCE,
                                                 context=context)
    try:
        connection.request('GET', path)
        response = connection.getresponse()
        return response.status, response.headers, response.read()
    finally:
        connection.close()


def get_with(url, path, headers):
    """(status, headers, body) of a GET with these headers."""
    parts = url.split('/')[2].split(':')
    connection = http.client.HTTPConnection(parts[0], int(parts[1]), timeout=PATIENCE)
    try:
        connection.request('GET', path, headers=headers)
        response = connection.getresponse()
        return response.status, response.headers, response.read()
    finally:
        connection.close()


def port_of(url):
    return int(url.split('/')[2].split(':')[1])


class SiteTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        cls.site = make_site(cls.scratch.name)
        cls.server, cls.url = start_server(cls.site)

    @classmethod
    def tearDownClass(cls):
        stop_server(cls.server)
        cls.scratch.cleanup()

    def test_only_the_sites_regular_files_are_served(self):
        cases = [
            ('/', 200, INDEX),
            ('/index.html', 200, INDEX),
            ('/index.html?build=1#top', 200, INDEX),
            ('/assets/page.js', 200, b'var x = 1;\n'),
            ('/assets/', 200, b'assets\n'),
            ('/assets', 301, None),            # to /assets/
            ('/empty/', 404, None),            # no listing
            ('/empty', 404, None),
            ('/empty/readme.txt', 200, b'not listed\n'),
            ('/.env', 404, None),
            ('/.git/config', 404, None),
            ('/%2egit/config', 404, None),
            ('/passwd', 404, None),            # a link out of the site
            ('/linked/secret.txt', 404, None),  # a folder linked from outside
            ('/alias.html', 404, None),        # a link even to a file of the site
            ('/pipe', 404, None),              # opened, it would block
            ('/../outside/secret.txt', 404, None),
            ('/%2e%2e/outside/secret.txt', 404, None),
            ('/assets/page.js/', 404, None),
            ('/index.html%00.js', 404, None),
            ('/missing', 404, None),
        ]
        for path, status, body in cases:
            with self.subTest(path=path):
                got, headers, data = get(self.url, path)
                self.assertEqual(got, status)
                if body is not None:
                    self.assertEqual(data, body)
                if status == 301:
                    self.assertEqual(headers['Location'], path + '/')
                for secret in (b'root:', b'outside the site', b'SECRET', b'[core]', b'readme'):
                    self.assertNotIn(secret, data)

    def test_headers(self):
        _, headers, _ = get(self.url, '/assets/page.js')
        self.assertEqual(headers['Content-Type'], 'text/javascript')
        self.assertEqual(headers['X-Content-Type-Options'], 'nosniff')
        self.assertNotIn('python', headers['Server'].lower())
        self.assertEqual(headers['Cross-Origin-Opener-Policy'], 'same-origin')
        self.assertEqual(headers['Cross-Origin-Embedder-Policy'], 'require-corp')
        # A folder's index.html is a page, whichever folder.
        for path in ('/', '/assets/'):
            _, headers, _ = get(self.url, path)
            self.assertEqual(headers['Content-Type'], 'text/html', path)
        _, headers, _ = get(self.url, '/missing')
        self.assertEqual(headers['X-Content-Type-Options'], 'nosniff')
        self.assertNotIn('python', headers['Server'].lower())

        plain, url = start_server(self.site, '--no-isolation')
        try:
            status, headers, _ = get(url, '/')
            self.assertEqual(status, 200)
            self.assertIsNone(headers['Cross-Origin-Opener-Policy'])
            self.assertIsNone(headers['Cross-Origin-Embedder-Policy'])
            self.assertEqual(headers['X-Content-Type-Options'], 'nosniff')
        finally:
            stop_server(plain)


    def test_compressed_where_the_browser_accepts_it(self):
        script = b'var x = 1;\n'
        # What the request accepts; whether the script comes compressed.
        cases = [('gzip, deflate, br', True), ('br;q=1.0, gzip;q=0.5', True), ('*', True),
                 ('gzip;q=0', False), ('deflate, br', False), (None, False)]
        for accepted, packed in cases:
            with self.subTest(accepted=accepted):
                headers = {} if accepted is None else {'Accept-Encoding': accepted}
                for _ in range(2):  # made once, then kept: the same again
                    status, got, body = get_with(self.url, '/assets/page.js', headers)
                    self.assertEqual(status, 200)
                    self.assertEqual(got['Vary'], 'Accept-Encoding')
                    self.assertEqual(int(got['Content-Length']), len(body))
                    if packed:
                        self.assertEqual(got['Content-Encoding'], 'gzip')
                        self.assertEqual(gzip.decompress(body), script)
                    else:
                        self.assertIsNone(got['Content-Encoding'])
                        self.assertEqual(body, script)
        # A kind that does not compress goes as it is.
        status, got, body = get_with(self.url, '/empty/readme.txt', {'Accept-Encoding': 'gzip'})
        self.assertEqual((status, body), (200, b'not listed\n'))
        self.assertIsNone(got['Content-Encoding'])
        # A file changed since is compressed anew.
        path = os.path.join(self.site, 'assets', 'page.js')
        with open(path, 'wb') as f:
            f.write(b'var x = 22;\n')
        try:
            _, _, body = get_with(self.url, '/assets/page.js', {'Accept-Encoding': 'gzip'})
            self.assertEqual(gzip.decompress(body), b'var x = 22;\n')
        finally:
            with open(path, 'wb') as f:
                f.write(script)


class SilentClientTest(unittest.TestCase):
    """Clients that connect and send nothing hold up no one else, and are
    closed after the server's timeout."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        cls.site = make_site(cls.scratch.name)

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def served(self, url, context=None):
        status, _, body = get(url, '/', context)
        self.assertEqual((status, body), (200, INDEX))

    def served_while_held(self, url, held, context=None):
        """A real client is served while the silent ones in held are still
        connected: the server did not wait for their timeout to serve it."""
        self.served(url, context)
        for client in held:
            client.setblocking(False)
            try:
                data = client.recv(1, socket.MSG_PEEK)
                self.fail(f'a silent client was closed or sent {data!r} before the real one was served')
            except BlockingIOError:
                pass  # still connected, nothing to read
            except ConnectionResetError:
                self.fail('a silent client was reset before the real one was served')
            finally:
                client.settimeout(PATIENCE)

    def assertClosedByTheServer(self, client, opened, timeout):
        """Waits for the server to close client, connected at opened: it
        does, and not before most of its timeout."""
        client.settimeout(PATIENCE)
        try:
            data = client.recv(1)
        except ConnectionResetError:
            data = b''
        elapsed = time.monotonic() - opened
        self.assertEqual(data, b'')
        self.assertGreater(elapsed, timeout / 2)
        client.close()

    def test_a_thousand_idle_clients_beside_a_real_one(self):
        raise_open_file_limit(CROWD + 256)
        # With a limit it may raise, the server holds the whole crowd; held
        # to one below the crowd, it drops the longest silent to make room.
        for fixed_limit in (False, True):
            with self.subTest(fixed_limit=fixed_limit):
                server, url = start_server(self.site, '--timeout', '60',
                                           fixed_limit=fixed_limit)
                crowd = []
                try:
                    for _ in range(CROWD):
                        crowd.append(socket.create_connection(('127.0.0.1', port_of(url)),
                                                              timeout=PATIENCE))
                    # Accepted in turn, the real one comes after the whole crowd,
                    # and is served long before the crowd's timeout; held to its
                    # limit, the server drops the longest silent instead.
                    for _ in range(2):
                        if fixed_limit:
                            self.served(url)
                        else:
                            self.served_while_held(url, crowd)
                    held = sum(1 for name in os.listdir(f'/proc/{server.pid}/fd'))
                    if fixed_limit:
                        self.assertLessEqual(held, SERVER_FILES)
                    else:
                        self.assertGreater(held, CROWD)
                finally:
                    for client in crowd:
                        client.close()
                    stop_server(server)

    def test_an_idle_client_is_closed_after_the_timeout(self):
        server, url = start_server(self.site, '--timeout', '2')
        try:
            opened = time.monotonic()
            client = socket.create_connection(('127.0.0.1', port_of(url)), timeout=PATIENCE)
            # Half a request is as silent as none.
            client.sendall(b'GET / HTTP/1.0\r\n')
            self.assertClosedByTheServer(client, opened, 2)
            self.served(url)
        finally:
            stop_server(server)

    def test_a_silent_tls_client_holds_up_no_one(self):
        openssl = shutil.which('openssl')
        self.assertIsNotNone(openssl, 'openssl is not installed (make setup installs it)')
        folder = self.scratch.name
        cert, key = os.path.join(folder, 'cert.pem'), os.path.join(folder, 'key.pem')
        subprocess.run([openssl, 'req', '-x509', '-newkey', 'ec', '-pkeyopt',
                        'ec_paramgen_curve:prime256v1', '-nodes', '-days', '1', '-subj',
                        '/CN=localhost', '-addext', 'subjectAltName=IP:127.0.0.1',
                        '-keyout', key, '-out', cert],
                       check=True, capture_output=True, timeout=PATIENCE)
        context = ssl.create_default_context(cafile=cert)
        # Served while the silent ones are held (their timeout far away),
        # then, with a short timeout, each closed after it.
        for timeout in (60, 3):
            server, url = start_server(self.site, '--cert', cert, '--key', key,
                                       '--timeout', str(timeout))
            silent = stalled = None
            try:
                self.assertTrue(url.startswith('https://'))
                opened = time.monotonic()
                silent = socket.create_connection(('127.0.0.1', port_of(url)), timeout=PATIENCE)
                # A TLS client that starts its handshake and stops.
                stalled = socket.create_connection(('127.0.0.1', port_of(url)), timeout=PATIENCE)
                stalled.sendall(b'\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03')
                if timeout == 60:
                    self.served_while_held(url, [silent, stalled], context)
                else:
                    self.assertClosedByTheServer(silent, opened, timeout)
                    self.assertClosedByTheServer(stalled, opened, timeout)
                    self.served(url, context)
            finally:
                for client in (silent, stalled):
                    if client is not None:
                        client.close()
                stop_server(server)

class SlowClientTest(unittest.TestCase):
    """Clients that send their request a byte at a time, and clients that
    take nothing of a large answer: the server stays one thread, closes
    the first when their time is up, and answers 503 while the second fill
    its answers, never ending."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        cls.site = make_site(cls.scratch.name)
        # Far more than a socket's buffers hold, and of a kind sent as it is.
        with open(os.path.join(cls.site, 'large.bin'), 'wb') as f:
            f.write(os.urandom(16 << 20))

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def threads_of(self, server):
        return len(os.listdir(f'/proc/{server.pid}/task'))

    def test_a_request_sent_a_byte_at_a_time_is_closed_at_the_timeout(self):
        timeout = 3
        server, url = start_server(self.site, '--timeout', str(timeout))
        drippers = []
        try:
            opened = time.monotonic()
            for _ in range(200):
                drippers.append(socket.create_connection(('127.0.0.1', port_of(url)),
                                                         timeout=PATIENCE))
            request = b'GET / HTTP/1.0\r\nX-Slow: ' + b'x' * 4096
            with selectors.DefaultSelector() as closing:
                for client in drippers:
                    closing.register(client, selectors.EVENT_READ)
                left = set(drippers)
                # A byte from each, far more often than the timeout, until
                # the server has closed every one.
                for n in range(len(request)):
                    if not left or time.monotonic() - opened > PATIENCE:
                        break
                    for client in list(left):
                        try:
                            client.send(request[n:n + 1])
                        except OSError:
                            left.discard(client)
                    for key, _ in closing.select(timeout=timeout / 10):
                        try:
                            data = key.fileobj.recv(1)
                        except ConnectionResetError:
                            data = b''
                        self.assertEqual(data, b'')
                        left.discard(key.fileobj)
                        closing.unregister(key.fileobj)
                    if n == 2:
                        # Served meanwhile, by the one thread of the server.
                        status, _, body = get(url, '/')
                        self.assertEqual((status, body), (200, INDEX))
                        self.assertEqual(self.threads_of(server), 1)
            self.assertEqual(left, set(), 'clients still sending were never closed')
            self.assertGreater(time.monotonic() - opened, timeout / 2)
            self.assertIsNone(server.poll())
        finally:
            for client in drippers:
                client.close()
            stop_server(server)

    def test_answers_beyond_the_bound_are_503_and_the_server_goes_on(self):
        server, url = start_server(self.site, '--answers', '2', '--timeout', '60')
        takers = []
        try:
            # Two clients that ask for the large file and take none of it.
            for _ in range(2):
                client = socket.socket()
                client.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
                client.settimeout(PATIENCE)
                client.connect(('127.0.0.1', port_of(url)))
                client.sendall(b'GET /large.bin HTTP/1.0\r\n\r\n')
                takers.append(client)
            status, headers, _ = wait_for(lambda: busy(url), 'a 503 while both are answered')
            self.assertEqual(headers['Retry-After'], '1')
            self.assertEqual(self.threads_of(server), 1)
            for client in takers:
                client.close()
            wait_for(lambda: get(url, '/')[0] == 200, 'the server to answer again')
            self.assertIsNone(server.poll())
        finally:
            for client in takers:
                client.close()
            stop_server(server)


def busy(url):
    """The answer to a GET of / when it is a 503, else None."""
    answer = get(url, '/')
    return answer if answer[0] == 503 else None


def wait_for(condition, what):
    """Polls condition until it gives something true, and gives that."""
    deadline = time.monotonic() + PATIENCE
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f'timed out waiting for {what}')
        time.sleep(0.02)


if __name__ == '__main__':
    unittest.main(verbosity=2)
