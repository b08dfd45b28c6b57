#!/bin/bash
# On the fresh machine, once the suite has passed: the Debian package
# installs, runs and purges cleanly there.
exec bash tests/install/deb_roundtrip.sh
