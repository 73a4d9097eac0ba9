#!/usr/bin/python3
"""Loopback FTP peer for the netxfer tests: pyftpdlib on 127.0.0.1 and an
ephemeral port, printed on the first line of standard output.

  ftp_peer.py ROOT USER PASSWORD [--tls FOLDER [--implicit] [--wrong-host]]

With --tls the peer speaks FTPS only: it makes a test certificate authority
in FOLDER (ca.pem, as https_peer.py does) and refuses a login or a data
connection without TLS (explicit: AUTH TLS first), or with --implicit speaks
TLS from the first byte. --wrong-host serves a certificate made for another
host name.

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


def tls_handler(folder, implicit, wrong_host):
    from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler
    from https_peer import make_certs
    os.makedirs(folder, exist_ok=True)
    make_certs(folder)
    name = "wrong" if wrong_host else "good"

    class DataHandler(TLS_DTPHandler):
        # A client may start the data connection's handshake before it asks
        # for the transfer; pyftpdlib would take that early read for a
        # hang-up.
        def readable(self):
            if self._ssl_accepting:
                return True
            return super().readable()

    class Handler(TLS_FTPHandler):
        dtp_handler = DataHandler
        tls_control_required = True
        tls_data_required = True
        certfile = os.path.join(folder, name + ".pem")
        keyfile = os.path.join(folder, name + ".key")

        def handle(self):
            if not implicit:
                return super().handle()
            # the greeting waits for the handshake
            self.secure_connection(self.ssl_context)

        def handle_ssl_established(self):
            if implicit and not getattr(self, "_greeted", False):
                self._greeted = True
                self._prot = self._pbsz = False
                super().handle()

    return Handler


def main():
    root, user, password = sys.argv[1], sys.argv[2], sys.argv[3]
    auth = DummyAuthorizer()
    auth.add_user(user, password, root, perm="elradfmwMT")
    if "--tls" in sys.argv:
        folder = sys.argv[sys.argv.index("--tls") + 1]
        base = tls_handler(folder, "--implicit" in sys.argv, "--wrong-host" in sys.argv)
    else:
        base = FTPHandler
    handler = type("Handler", (base,), {})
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
