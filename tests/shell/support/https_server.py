"""Local HTTPS server for the shell tests, on 127.0.0.1 only.

    https_server.py ROOT CERT KEY

Prints the port, then serves files under ROOT. Special paths:
  /status/NNN          answers with that status and no body
  /redirect-http/PATH  redirects to http://127.0.0.1/PATH
  /redirect/PATH       redirects to /PATH on this host
  /truncated/FILE      announces more bytes than FILE has, then closes
  /announce/N/FILE     announces N bytes, sends FILE, then closes
  /unannounced/FILE    sends FILE without a length, then closes
  /slow/FILE           sends FILE in ten pieces, 100 ms apart
Every GET path is appended (one a line) to ROOT/requested.log.
Every POST is appended (one line per request, path and body) to ROOT/received.log.
"""
import http.server
import os
import ssl
import sys
import time

root, cert, key = sys.argv[1:4]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        path = self.path.split("?")[0]
        with open(os.path.join(root, "requested.log"), "a") as f:
            f.write(path + "\n")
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
        if path.startswith("/redirect/"):
            self.send_response(302)
            self.send_header("Location", "https://127.0.0.1:%d/%s" % (self.server.server_address[1], path[len("/redirect/"):]))
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        # The prefixes combine, e.g. /slow/unannounced/FILE.
        truncated = unannounced = slow = False
        announced = None
        while True:
            head, _, rest = path[1:].partition("/")
            if head == "truncated":
                truncated = True
            elif head == "unannounced":
                unannounced = True
            elif head == "slow":
                slow = True
            elif head == "announce":
                announced, _, rest = rest.partition("/")
            else:
                break
            path = "/" + rest
        file = os.path.normpath(os.path.join(root, path.lstrip("/")))
        if not file.startswith(os.path.abspath(root)) or not os.path.isfile(file):
            page = b"<h1>Not Found</h1>\n"
            self.send_response(404)
            self.send_header("Content-Length", str(len(page)))
            self.end_headers()
            self.wfile.write(page)
            return
        with open(file, "rb") as f:
            body = f.read()
        self.send_response(200)
        if announced is not None:
            self.send_header("Content-Length", announced)
        elif not unannounced:
            self.send_header("Content-Length", str(len(body) + (100 if truncated else 0)))
        self.end_headers()
        try:
            piece = max(1, -(-len(body) // 10)) if slow else max(1, len(body))
            for at in range(0, len(body), piece):
                self.wfile.write(body[at:at + piece])
                if slow:
                    self.wfile.flush()
                    time.sleep(0.1)
        except OSError:
            pass  # the client gave up, as it should on a refused answer
        if truncated or announced is not None or unannounced:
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
