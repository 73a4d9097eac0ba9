#!/usr/bin/python3
"""Loopback HTTPS peer for the netxfer tests. Makes a test certificate
authority with openssl in FOLDER (ca.pem), then serves two ports on
127.0.0.1: the first with a certificate for 127.0.0.1 and localhost, the
second with one for another host. Prints "GOOD WRONG" (the ports) on its
first line of standard output. With --plain a third, plain HTTP port is
added to the line.

  https_peer.py FOLDER [--plain]

GET  /files/         a folder page linking to each entry of FOLDER/files (folders
                     end in "/"), plus sort, parent, absolute and other-site links
GET  /files/NAME     the file FOLDER/files/NAME, 404 when missing (also /login/NAME)
HEAD /files/NAME     the size of FOLDER/files/NAME, 404 when missing
GET  /status/CODE    answers CODE (401, 404, 500 ...) with a short body
PUT  /files/NAME     stores the body as FOLDER/files/NAME, 201
PUT  /status/CODE    reads the body and answers CODE
PUT  /drop           reads the body and closes the connection without an answer
DELETE /files/NAME   200 when it was there, else 404
"""
import html
import http.server
import os
import ssl
import subprocess
import sys
import threading
import urllib.parse


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_certs(folder):
    ca_key, ca = os.path.join(folder, "ca.key"), os.path.join(folder, "ca.pem")
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", ca, "-days", "2",
            "-subj", "/CN=zq test authority")
    for name, san in (("good", "IP:127.0.0.1,DNS:localhost"), ("wrong", "DNS:wrong.invalid")):
        key, csr, crt = (os.path.join(folder, name + ext) for ext in (".key", ".csr", ".pem"))
        ext = os.path.join(folder, name + ".ext")
        with open(ext, "w") as f:
            f.write("subjectAltName=" + san + "\n")
        openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr, "-subj", "/CN=" + name)
        openssl("x509", "-req", "-in", csr, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial", "-out", crt,
                "-days", "2", "-extfile", ext)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    files = "."

    def log_message(self, *args):
        pass

    def _answer(self, code, body=b""):
        self.send_response(code)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if body:
            self.wfile.write(body)

    def _name(self):
        name = urllib.parse.unquote(self.path.split("?", 1)[0][len("/files/"):])   # "/login/" is as long
        if not name or "/" in name or name.startswith("."):
            return None
        return os.path.join(self.files, name)

    def _read_body(self):
        n = int(self.headers.get("Content-Length", "0"))
        while n > 0:
            chunk = self.rfile.read(min(n, 1 << 20))
            if not chunk:
                break
            n -= len(chunk)
            yield chunk

    def _index(self):
        links = ['<a href="?C=N;O=D">Name</a>', '<a href="../">Parent Directory</a>',
                 '<a href="http://elsewhere.invalid/x.dat">elsewhere</a>', "<a href='/files/abs.dat'>abs</a>"]
        for n in sorted(os.listdir(self.files)):
            folder = os.path.isdir(os.path.join(self.files, n))
            links.append('<a href="%s">%s</a>' % (urllib.parse.quote(n) + ("/" if folder else ""), html.escape(n)))
        body = ("<html><body>\n" + "<br>\n".join(links) + "\n</body></html>\n").encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_HEAD(self):
        name = self._name() if self.path.startswith("/files/") else None
        if not name or not os.path.isfile(name):
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        self.send_response(200)
        self.send_header("Content-Length", str(os.path.getsize(name)))
        self.end_headers()

    def do_GET(self):
        if self.path.split("?", 1)[0] == "/files/":
            self._index()
            return
        if self.path.startswith("/status/"):
            self._answer(int(self.path[8:11]), b"status page\n")
            return
        name = self._name() if self.path.startswith(("/files/", "/login/")) else None
        if not name or not os.path.isfile(name):
            self._answer(404, b"not found\n")
            return
        size = os.path.getsize(name)
        self.send_response(200)
        self.send_header("Content-Length", str(size))
        self.end_headers()
        with open(name, "rb") as f:
            while True:
                chunk = f.read(1 << 20)
                if not chunk:
                    break
                self.wfile.write(chunk)

    def do_PUT(self):
        if self.path == "/drop":
            for _ in self._read_body():
                pass
            self.close_connection = True
            return
        if self.path.startswith("/status/"):
            for _ in self._read_body():
                pass
            self._answer(int(self.path[8:11]), b"refused\n")
            return
        name = self._name() if self.path.startswith("/files/") else None
        if not name:
            self._answer(403)
            return
        with open(name, "wb") as f:
            for chunk in self._read_body():
                f.write(chunk)
        self._answer(201, b"stored\n")

    def do_DELETE(self):
        name = self._name() if self.path.startswith("/files/") else None
        if name and os.path.isfile(name):
            os.remove(name)
            self._answer(200)
        else:
            self._answer(404)


def serve(cert, key, plain=False):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    if not plain:
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(cert, key)
        server.socket = ctx.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


def main():
    folder = sys.argv[1]
    Handler.files = os.path.join(folder, "files")
    os.makedirs(Handler.files, exist_ok=True)
    make_certs(folder)
    ports = [serve(os.path.join(folder, n + ".pem"), os.path.join(folder, n + ".key")) for n in ("good", "wrong")]
    if "--plain" in sys.argv:
        ports.append(serve(None, None, plain=True))
    print(" ".join(map(str, ports)), flush=True)
    threading.Event().wait()


if __name__ == "__main__":
    main()
