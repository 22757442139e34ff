"""A loopback HTTP proxy in front of the test S3 server that accepts only
requests signed with AWS Signature Version 4 by the given key, secret and
region, and answers 403 SignatureDoesNotMatch otherwise. With --answer it
answers the first --answer-count requests (every request when not given)
with that status instead of checking and forwarding them. Each request is
logged as a line "<method> <target> <status>" to --log.

Prints its port on a line of its own once it listens.
  python3 sigv4-proxy.py --upstream PORT --access-key ID --secret KEY --region REGION
                         [--answer STATUS [--answer-count N]] [--log FILE]
"""
import argparse
import http.client
import http.server
import re
import sys
import threading
from urllib.parse import parse_qsl, quote, unquote, urlsplit

from botocore.auth import S3SigV4Auth
from botocore.awsrequest import AWSRequest
from botocore.credentials import Credentials

AUTHORIZATION = re.compile(
    r"AWS4-HMAC-SHA256 Credential=(?P<key>[^/]+)/(?P<date>\d{8})/(?P<region>[^/]+)/s3/aws4_request,\s*"
    r"SignedHeaders=(?P<headers>[a-z0-9;-]+),\s*Signature=(?P<signature>[0-9a-f]{64})$")

XML = {"Content-Type": "application/xml"}

# Hop-by-hop headers that the proxy does not pass on.
HOP_BY_HOP = {"connection", "keep-alive", "transfer-encoding", "expect", "proxy-connection"}


def s3_error(code, message):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            f"<Error><Code>{code}</Code><Message>{message}</Message></Error>").encode()


def signature_problem(handler, options):
    """Why the request is not signed as expected, or None when it is."""
    match = AUTHORIZATION.match(handler.headers.get("Authorization", ""))
    if not match:
        return "no Signature Version 4 authorization"
    if match["key"] != options.access_key:
        return "unknown access key"
    if match["region"] != options.region:
        return "wrong region in the credential scope"
    signed = match["headers"].split(";")
    if "host" not in signed or "x-amz-date" not in signed or "x-amz-content-sha256" not in signed:
        return "host, x-amz-date or x-amz-content-sha256 not signed"
    amz_date = handler.headers.get("x-amz-date", "")
    if amz_date[:8] != match["date"]:
        return "credential date does not match x-amz-date"
    # Canonical forms from the decoded path and query, as the store computes
    # them: a client that sends them any other way fails here too.
    target = urlsplit(handler.path)
    request = AWSRequest(method=handler.command,
                         url="http://" + handler.headers["Host"] + quote(unquote(target.path), safe="/-_.~"),
                         headers={name: handler.headers[name] for name in signed},
                         params=parse_qsl(target.query, keep_blank_values=True))
    request.context["timestamp"] = amz_date
    signer = S3SigV4Auth(Credentials(options.access_key, options.secret), "s3", options.region)
    canonical = signer.canonical_request(request)
    expected = signer.signature(signer.string_to_sign(request, canonical), request)
    if expected != match["signature"]:
        return "signature does not match"
    return None


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    options = None
    lock = threading.Lock()
    answered = 0

    def handle_one_request(self):
        try:
            super().handle_one_request()
        except ConnectionError:
            self.close_connection = True

    def do_any(self):
        length = int(self.headers.get("Content-Length", 0))
        body = self.rfile.read(length) if length else b""
        if self.take_answer():
            status, headers, payload = self.options.answer, XML, s3_error("Injected", "injected failure")
        elif problem := signature_problem(self, self.options):
            status, headers, payload = 403, XML, s3_error("SignatureDoesNotMatch", problem)
        else:
            status, headers, payload = self.forward(body)
        # Logged before the answer goes out, so the client sees it once it has the answer.
        if self.options.log:
            with Handler.lock, open(self.options.log, "a") as log:
                log.write(f"{self.command} {self.path} {status}\n")
        self.send_response(status)
        for name, value in headers.items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(payload)))
        self.end_headers()
        self.wfile.write(payload)

    do_GET = do_PUT = do_POST = do_DELETE = do_any

    def take_answer(self):
        if not self.options.answer:
            return False
        with Handler.lock:
            if self.options.answer_count is not None and Handler.answered >= self.options.answer_count:
                return False
            Handler.answered += 1
            return True

    def forward(self, body):
        upstream = http.client.HTTPConnection("127.0.0.1", self.options.upstream, timeout=30)
        headers = {name: value for name, value in self.headers.items() if name.lower() not in HOP_BY_HOP}
        upstream.request(self.command, self.path, body=body, headers=headers)
        response = upstream.getresponse()
        payload = response.read()
        upstream.close()
        headers = {name: value for name, value in response.getheaders()
                   if name.lower() not in HOP_BY_HOP | {"content-length"}}
        return response.status, headers, payload

    def log_message(self, *args):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--upstream", type=int, default=0)
    parser.add_argument("--access-key", required=True)
    parser.add_argument("--secret", required=True)
    parser.add_argument("--region", required=True)
    parser.add_argument("--answer", type=int)
    parser.add_argument("--answer-count", type=int)
    parser.add_argument("--log")
    Handler.options = parser.parse_args()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
