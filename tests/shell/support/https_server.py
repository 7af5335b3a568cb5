"""Local HTTPS server for the shell tests, on 127.0.0.1 only.

    https_server.py ROOT CERT KEY

Prints the port, then serves files under ROOT. Special paths:
  /status/NNN          answers with that status and no body
  /redirect-http/PATH  redirects to http://127.0.0.1/PATH
  /truncated/FILE      announces more bytes than FILE has, then closes
Every POST is appended (one line per request, path and body) to ROOT/received.log.
"""
import http.server
import os
import ssl
import sys

root, cert, key = sys.argv[1:4]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        path = self.path.split("?")[0]
        if path.startswith("/status/"):
            self.send_response(int(path[len("/status/"):]))
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if path.startswith("/redirect-http/"):
            self.send_response(302)
            self.send_header("Location", "http://127.0.0.1:9/" + path[len("/redirect-http/"):])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        truncated = path.startswith("/truncated/")
        if truncated:
            path = "/" + path[len("/truncated/"):]
        file = os.path.normpath(os.path.join(root, path.lstrip("/")))
        if not file.startswith(os.path.abspath(root)) or not os.path.isfile(file):
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        with open(file, "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Length", str(len(body) + (100 if truncated else 0)))
        self.end_headers()
        self.wfile.write(body)
        if truncated:
            self.close_connection = True

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        with open(os.path.join(root, "received.log"), "ab") as f:
            f.write(self.path.encode() + b" " + self.headers.get("X-Sentry-Auth", "").encode() + b" " + body + b"\n")
        self.send_response(200)
        self.send_header("Content-Length", "2")
        self.end_headers()
        self.wfile.write(b"{}")


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(cert, key)
server.socket = ctx.wrap_socket(server.socket, server_side=True)
print(server.server_address[1], flush=True)
server.serve_forever()
