#!/bin/sh
# Makes the TLS material of one test run in DIR: a test CA with a server
# certificate for localhost/127.0.0.1 and one for another host name, and a
# second CA (never trusted) with its own localhost certificate.
set -eu
dir=$1
mkdir -p "$dir"
cd "$dir"
key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1" 2>/dev/null; }
ca() {
  key "$1.key"
  openssl req -x509 -new -key "$1.key" -subj "/CN=$2" -days 2 -out "$1.pem" \
    -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null
}
leaf() { # name ca san
  key "$1.key"
  openssl req -new -key "$1.key" -subj "/CN=$1" -out "$1.csr" 2>/dev/null
  printf 'subjectAltName=%s\nextendedKeyUsage=serverAuth\nbasicConstraints=CA:FALSE\n' "$3" >"$1.ext"
  openssl x509 -req -in "$1.csr" -CA "$2.pem" -CAkey "$2.key" -CAcreateserial -days 2 \
    -extfile "$1.ext" -out "$1.pem" 2>/dev/null
}
ca ca "msgcenter test CA"
ca otherca "untrusted test CA"
leaf server ca "DNS:localhost,IP:127.0.0.1"
leaf wronghost ca "DNS:wrong.example"
leaf untrusted otherca "DNS:localhost,IP:127.0.0.1"
