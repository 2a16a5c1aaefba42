#!/usr/bin/python3
"""Loopback FTP server of the update tests and the demo (pyftpdlib).

Serves ROOT read-only on 127.0.0.1 at a free port and writes the port to
PORT_FILE once it listens. Options:
  --user NAME --password TEXT   the one account (default: anonymous)
  --tls-dir DIR                 explicit TLS required on control and data;
                                a fresh self-signed certificate for
                                127.0.0.1 is written to DIR/cert.pem
  --fail-after NAME=BYTES       RETR of NAME breaks off after BYTES
"""
import argparse
import datetime
import errno
import logging
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.log import config_logging
from pyftpdlib.servers import FTPServer


class BreakingFile:
    """A file that fails with EIO once `limit` bytes were read."""

    def __init__(self, f, limit):
        self._f, self._left = f, limit
        self.name = f.name
        self.closed = False

    def read(self, size=-1):
        if self._left <= 0:
            raise OSError(errno.EIO, "simulated break")
        data = self._f.read(min(size, self._left) if size >= 0 else self._left)
        self._left -= len(data)
        return data

    def seek(self, *a):
        return self._f.seek(*a)

    def close(self):
        self.closed = True
        self._f.close()


def make_certificate(directory):
    import ipaddress
    from cryptography import x509
    from cryptography.hazmat.primitives import hashes, serialization
    from cryptography.hazmat.primitives.asymmetric import ec
    from cryptography.x509.oid import NameOID

    key = ec.generate_private_key(ec.SECP256R1())
    name = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "127.0.0.1")])
    now = datetime.datetime.utcnow()
    cert = (x509.CertificateBuilder()
            .subject_name(name).issuer_name(name)
            .public_key(key.public_key())
            .serial_number(x509.random_serial_number())
            .not_valid_before(now - datetime.timedelta(days=1))
            .not_valid_after(now + datetime.timedelta(days=2))
            .add_extension(x509.SubjectAlternativeName([x509.IPAddress(ipaddress.ip_address("127.0.0.1"))]),
                           critical=False)
            .add_extension(x509.BasicConstraints(ca=True, path_length=None), critical=True)
            .sign(key, hashes.SHA256()))
    path = os.path.join(directory, "cert.pem")
    with open(path + ".tmp", "wb") as f:
        f.write(cert.public_bytes(serialization.Encoding.PEM))
        f.write(key.private_bytes(serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
                                  serialization.NoEncryption()))
    os.replace(path + ".tmp", path)
    return path


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("root")
    ap.add_argument("port_file")
    ap.add_argument("--user")
    ap.add_argument("--password", default="")
    ap.add_argument("--tls-dir")
    ap.add_argument("--fail-after", action="append", default=[])
    args = ap.parse_args()
    config_logging(level=logging.WARNING)

    authorizer = DummyAuthorizer()
    if args.user:
        authorizer.add_user(args.user, args.password, args.root, perm="elr")
    else:
        authorizer.add_anonymous(args.root, perm="elr")

    breaks = {}
    for rule in args.fail_after:
        name, _, count = rule.partition("=")
        breaks[name] = int(count)

    class FS(AbstractedFS):
        def open(self, filename, mode):
            f = super().open(filename, mode)
            limit = breaks.get(os.path.basename(filename))
            return f if limit is None else BreakingFile(f, limit)

    if args.tls_dir:
        from pyftpdlib.handlers import TLS_FTPHandler
        handler = TLS_FTPHandler
        handler.certfile = make_certificate(args.tls_dir)
        handler.tls_control_required = True
        handler.tls_data_required = True
    else:
        handler = FTPHandler
    handler.authorizer = authorizer
    handler.abstracted_fs = FS
    handler.use_sendfile = False
    handler.permit_foreign_addresses = False
    handler.auth_failed_timeout = 0  # tests need no brute-force delay

    server = FTPServer(("127.0.0.1", 0), handler)
    port = server.socket.getsockname()[1]
    with open(args.port_file + ".tmp", "w") as f:
        f.write("%d\n" % port)
    os.replace(args.port_file + ".tmp", args.port_file)
    sys.stdout.flush()
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
