"""Serves the files of a folder over HTTPS on a free port of the loopback interface, for the tests of the HTTP
layer. Prints the port, then serves until it is ended.

usage: https_server.py CERTIFICATE KEY FOLDER
"""
import functools
import http.server
import ssl
import sys


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


cert, key, folder = sys.argv[1:4]
server = http.server.HTTPServer(("127.0.0.1", 0), functools.partial(QuietHandler, directory=folder))
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server.socket = context.wrap_socket(server.socket, server_side=True)
# A client that refuses the certificate ends its handshake: that is expected here, not worth a trace.
server.handle_error = lambda request, address: None
print(server.server_address[1], flush=True)
server.serve_forever()
