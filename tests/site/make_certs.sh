#!/bin/sh
# Makes a throwaway certificate authority and one server certificate for the
# local test site.
#
#   make_certs.sh OUTDIR NAME...
#
# Each NAME (a DNS name or an IPv4/IPv6 address) goes into the leaf's
# subjectAltName. Writes into OUTDIR:
#   ca.pem ca.key      the authority (trust ca.pem where a system store is used)
#   site.pem site.key  the leaf, serverAuth, signed by the authority
#   spki.txt           base64 SHA-256 of the leaf's SubjectPublicKeyInfo, the
#                      form Chromium's --ignore-certificate-errors-spki-list takes
# Everything is valid for a few days only.
set -eu

if [ "$#" -lt 2 ]; then
    echo "usage: $0 OUTDIR NAME..." >&2
    exit 2
fi

out=$1
shift
mkdir -p "$out"
days=3

san=""
for name in "$@"; do
    case "$name" in
        "" | *[!A-Za-z0-9.:*-]*)
            echo "$0: not a DNS name or IP address: '$name'" >&2
            exit 2
            ;;
    esac
    if printf '%s' "$name" | grep -Eq '^([0-9]{1,3}\.){3}[0-9]{1,3}$' || \
       printf '%s' "$name" | grep -q ':'; then
        entry="IP:$name"
    else
        entry="DNS:$name"
    fi
    san="${san:+$san,}$entry"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

openssl req -x509 -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes \
    -keyout "$out/ca.key" -out "$out/ca.pem" -days "$days" \
    -subj "/O=Quillabront tests/CN=Quillabront throwaway test CA" \
    -addext "basicConstraints=critical,CA:TRUE,pathlen:0" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" \
    -addext "subjectKeyIdentifier=hash" 2>"$work/log" || { cat "$work/log" >&2; exit 1; }

openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes \
    -keyout "$out/site.key" -out "$work/site.csr" \
    -subj "/O=Quillabront tests/CN=$1" 2>"$work/log" || { cat "$work/log" >&2; exit 1; }

cat >"$work/leaf.ext" <<EOF
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=serverAuth
subjectAltName=$san
subjectKeyIdentifier=hash
authorityKeyIdentifier=keyid
EOF

openssl x509 -req -in "$work/site.csr" -CA "$out/ca.pem" -CAkey "$out/ca.key" \
    -CAcreateserial -CAserial "$work/ca.srl" -days "$days" -sha256 \
    -extfile "$work/leaf.ext" -out "$out/site.pem" 2>"$work/log" || { cat "$work/log" >&2; exit 1; }

openssl x509 -in "$out/site.pem" -noout -pubkey \
    | openssl pkey -pubin -outform der \
    | openssl dgst -sha256 -binary \
    | openssl base64 -A >"$out/spki.txt"
echo >>"$out/spki.txt"

chmod 600 "$out/ca.key" "$out/site.key"
