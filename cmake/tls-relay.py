#!/usr/bin/env python3
"""TLS in front of the Windows test programs' loopback servers under Wine.

The Windows build has no TLS server library, so a test server that serves
HTTPS asks this relay, on the Linux side, for a TLS front: it connects to the
control port, sends "LISTEN <plain port>\\n" and reads back "<tls port>\\n".
The relay then accepts TLS connections on 127.0.0.1 at that port with a fresh
self-signed certificate for 127.0.0.1 and localhost, and forwards the
decrypted bytes both ways to 127.0.0.1 at the plain port. The front closes
when the control connection closes. Every port is picked by the system.

Usage: tls-relay.py PORT_FILE   (writes the control port there once ready;
the relay ends when the process that started it ends)
"""
import os
import select
import socket
import ssl
import subprocess
import sys
import tempfile
import threading

HANDSHAKE_SECONDS = 30
PARENT_LOOK_SECONDS = 1.0


def make_context(folder):
    key = os.path.join(folder, "key.pem")
    cert = os.path.join(folder, "cert.pem")
    subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
         "-keyout", key, "-out", cert, "-days", "1", "-subj", "/CN=127.0.0.1",
         "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"],
        check=True, capture_output=True, timeout=60)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    return context


def loopback_listener():
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(64)
    return listener


def pump(tls, plain):
    """Forwards bytes both ways until either side ends."""
    try:
        while True:
            ready = [tls] if tls.pending() else select.select([tls, plain], [], [])[0]
            if tls in ready:
                data = tls.recv(256 * 1024)
                if not data:
                    return
                plain.sendall(data)
            if plain in ready:
                data = plain.recv(256 * 1024)
                if not data:
                    return
                tls.sendall(data)
    except (OSError, ssl.SSLError):
        return


class Front:
    """One TLS listener forwarding to one plain port, open while its control
    connection is."""

    def __init__(self, context, plain_port):
        self.context = context
        self.plain_port = plain_port
        self.listener = loopback_listener()
        self.lock = threading.Lock()
        self.sockets = set()
        self.closed = False

    def port(self):
        return self.listener.getsockname()[1]

    def track(self, sock):
        with self.lock:
            if self.closed:
                sock.close()
                return False
            self.sockets.add(sock)
            return True

    def accept_loop(self):
        while True:
            try:
                raw, _ = self.listener.accept()
            except OSError:
                return
            threading.Thread(target=self.relay, args=(raw,), daemon=True).start()

    def relay(self, raw):
        if not self.track(raw):
            return
        plain = None
        try:
            raw.settimeout(HANDSHAKE_SECONDS)
            tls = self.context.wrap_socket(raw, server_side=True)
            tls.settimeout(None)
            plain = socket.create_connection(("127.0.0.1", self.plain_port), timeout=HANDSHAKE_SECONDS)
            plain.settimeout(None)
            if not self.track(plain):
                return
            pump(tls, plain)
        except (OSError, ssl.SSLError):
            pass
        finally:
            for sock in (raw, plain):
                if sock is not None:
                    try:
                        sock.shutdown(socket.SHUT_RDWR)
                    except OSError:
                        pass
                    sock.close()

    def close(self):
        with self.lock:
            self.closed = True
            sockets = list(self.sockets)
        for sock in [self.listener] + sockets:
            try:
                sock.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            sock.close()


def serve_control(context, control):
    """Reads one LISTEN line, answers with the TLS port, and keeps the front
    open until the control connection ends."""
    front = None
    try:
        control.settimeout(HANDSHAKE_SECONDS)
        line = b""
        while not line.endswith(b"\n") and len(line) < 64:
            piece = control.recv(64)
            if not piece:
                return
            line += piece
        words = line.split()
        if len(words) != 2 or words[0] != b"LISTEN" or not words[1].isdigit():
            return
        front = Front(context, int(words[1]))
        threading.Thread(target=front.accept_loop, daemon=True).start()
        control.sendall(b"%d\n" % front.port())
        control.settimeout(None)
        while control.recv(4096):
            pass
    except OSError:
        pass
    finally:
        if front is not None:
            front.close()
        control.close()


def main():
    parent = os.getppid()
    with tempfile.TemporaryDirectory() as folder:
        context = make_context(folder)
    control = loopback_listener()
    control.settimeout(PARENT_LOOK_SECONDS)
    port_file = sys.argv[1]
    with open(port_file + ".part", "w") as out:
        out.write("%d\n" % control.getsockname()[1])
    os.replace(port_file + ".part", port_file)
    # Ends with the process that started it, even when that one was killed.
    while os.getppid() == parent:
        try:
            connection, _ = control.accept()
        except socket.timeout:
            continue
        threading.Thread(target=serve_control, args=(context, connection), daemon=True).start()


if __name__ == "__main__":
    main()
