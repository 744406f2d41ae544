/*
 * The constructor runs openssl four times: twice for the self-signed authorities, once for the
 * server's key and signing request, and once to sign that request with ca. The results stay in
 * folder_, so the paths handed out are good only while the object lives. A step that fails throws,
 * and no half-made set reaches a test.
 */
#pragma once
// A certificate authority and a server certificate for 127.0.0.1 signed by
// it, plus an unrelated authority, made with the openssl command in a fresh
// temporary folder (nothing of it is ever committed).

#include "support/Command.h"
#include "support/TempFolder.h"

#include <stdexcept>
#include <string>

namespace TestSupport {

class TestCertificates
{
public:
    TestCertificates()
    {
        MakeAuthority("ca");
        MakeAuthority("other-ca");
        // A client that connects by address compares it with the IP entry of subjectAltName, so
        // the common name alone would not do.
        folder_.Write("server.ext", "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                                    "keyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n");
        Openssl({"req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                 ServerKey(), "-out", folder_ / "server.csr", "-subj", "/CN=127.0.0.1"});
        Openssl({"x509", "-req", "-in", folder_ / "server.csr", "-CA", CaFile(), "-CAkey", folder_ / "ca.key",
                 "-set_serial", "2", "-days", "2", "-extfile", folder_ / "server.ext", "-out", ServerCertificate()});
    }

    std::string CaFile() const { return folder_ / "ca.pem"; }
    std::string OtherCaFile() const { return folder_ / "other-ca.pem"; }
    std::string ServerCertificate() const { return folder_ / "server.pem"; }
    std::string ServerKey() const { return folder_ / "server.key"; }

private:
    void MakeAuthority(const std::string& name)
    {
        // With -nodes the key is stored without a passphrase; openssl has no terminal input here
        // to ask for one.
        Openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                 folder_ / (name + ".key"), "-out", folder_ / (name + ".pem"), "-days", "2", "-subj",
                 "/CN=Dovrakel test " + name, "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                 "keyUsage=critical,keyCertSign"});
    }

    void Openssl(std::vector<std::string> arguments) const
    {
        arguments.insert(arguments.begin(), "openssl");
        // The runs append to one openssl.out, so the message of a failure also holds the output of
        // the runs before it.
        if (RunCommand(arguments, folder_ / "openssl.out") != 0)
            throw std::runtime_error("openssl failed: " + ReadBytes(folder_ / "openssl.out"));
    }

    TempFolder folder_;
};

} // namespace TestSupport
