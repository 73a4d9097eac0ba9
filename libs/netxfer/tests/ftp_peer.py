#!/usr/bin/python3
"""Loopback FTP peer for the netxfer tests: pyftpdlib on 127.0.0.1 and an
ephemeral port, printed on the first line of standard output.

  ftp_peer.py ROOT USER PASSWORD

The folder "hostile" lists, besides its real files, names that would leave
a receive folder: "../escape.txt", "sub/inner.txt" and "..\\win.txt"."""
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

HOSTILE = ["../escape.txt", "sub/inner.txt", "..\\win.txt"]


class HostileFS(AbstractedFS):
    def listdir(self, path):
        names = super().listdir(path)
        if os.path.basename(path.rstrip("/")) == "hostile":
            names = names + HOSTILE
        return names

    def lstat(self, path):
        try:
            return super().lstat(path)
        except OSError:
            for name in HOSTILE:
                if path.endswith(name):
                    return os.lstat(__file__)   # listed as a plain file
            raise

    def stat(self, path):
        try:
            return super().stat(path)
        except OSError:
            return self.lstat(path)


def main():
    root, user, password = sys.argv[1], sys.argv[2], sys.argv[3]
    auth = DummyAuthorizer()
    auth.add_user(user, password, root, perm="elradfmwMT")
    handler = type("Handler", (FTPHandler,), {})
    handler.authorizer = auth
    handler.abstracted_fs = HostileFS
    handler.banner = "loopback peer ready"
    handler.permit_foreign_addresses = False
    server = FTPServer(("127.0.0.1", 0), handler)
    server.max_cons = 64
    print(server.address[1], flush=True)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    import logging
    logging.disable(logging.CRITICAL)
    main()
