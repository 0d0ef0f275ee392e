#pragma once

// Certificates for the tests of lookups over TLS, made by the openssl program into a folder: a
// test authority, a certificate it signed for localhost and 127.0.0.1, one it signed for another
// host, and a self-signed one for localhost that no one trusts. A client trusts the test authority
// alone when SSL_CERT_FILE names authorityFile() and SSL_CERT_DIR an empty folder (trustingOnly),
// as every program on OpenSSL does.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace kilvar::test {

class TestCertificates {
public:
    struct Pair {
        std::filesystem::path certificate;
        std::filesystem::path key;
        // The geocoding service's --tls option for it.
        std::vector<std::string> serviceOptions() const
        {
            return {"--tls", certificate.string(), key.string()};
        }
    };

    explicit TestCertificates(std::filesystem::path folder) : folder_(std::move(folder))
    {
        std::filesystem::create_directories(folder_ / "no-certificates");
        const std::string newKey = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
        run("req -x509" + newKey + " -keyout " + quoted("ca.key") + " -out " + quoted("ca.pem") +
            " -days 3650 -subj /CN=Kilvar\\ Test\\ Authority"
            " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign");
        signedFor("server", "DNS:localhost,IP:127.0.0.1");
        signedFor("elsewhere", "DNS:elsewhere.example");
        run("req -x509" + newKey + " -keyout " + quoted("untrusted.key") + " -out " +
            quoted("untrusted.pem") +
            " -days 3650 -subj /CN=localhost -addext subjectAltName=DNS:localhost,IP:127.0.0.1");
    }

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path authorityFile() const { return folder_ / "ca.pem"; }

    Pair trusted() const { return pair("server"); }
    Pair wrongHost() const { return pair("elsewhere"); }
    Pair untrusted() const { return pair("untrusted"); }

    // The environment of a program that trusts the test authority and nothing else.
    std::map<std::string, std::string> trustingOnly() const
    {
        return {{"SSL_CERT_FILE", authorityFile().string()},
                {"SSL_CERT_DIR", (folder_ / "no-certificates").string()}};
    }

private:
    Pair pair(const std::string& name) const
    {
        return {folder_ / (name + ".pem"), folder_ / (name + ".key")};
    }

    std::string quoted(const std::string& name) const { return "'" + (folder_ / name).string() + "'"; }

    void signedFor(const std::string& name, const std::string& names) const
    {
        std::ofstream(folder_ / (name + ".ext"))
            << "subjectAltName=" << names << "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n";
        run("req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout " + quoted(name + ".key") +
            " -out " + quoted(name + ".csr") + " -subj /CN=" + name);
        run("x509 -req -in " + quoted(name + ".csr") + " -CA " + quoted("ca.pem") + " -CAkey " +
            quoted("ca.key") + " -CAcreateserial -days 3650 -out " + quoted(name + ".pem") + " -extfile " +
            quoted(name + ".ext"));
    }

    void run(const std::string& arguments) const
    {
        const std::string command = "openssl " + arguments + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("failed: " + command);
    }

    std::filesystem::path folder_;
};

}  // namespace kilvar::test
