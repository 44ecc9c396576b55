#pragma once

// The launcher's one SHA-256: downloads as they arrive, file lists and installed
// files all go through OpenSSL's digest, which uses the CPU's SHA instructions where
// there are any (several times the speed of a portable implementation).

#include <QByteArray>
#include <QByteArrayView>

#include <orvane/launcher/Export.h>

struct evp_md_ctx_st;

namespace orvane::launcher {

class ORVANE_LAUNCHER_API Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void add(QByteArrayView bytes);
    // 64 lower-case hexadecimal digits of everything added so far. Empty when the
    // digest could not be made (out of memory), which equals no expected value.
    QByteArray hexDigest() const;

    // The digest of `bytes` in one call, as hexDigest gives it.
    static QByteArray hexOf(QByteArrayView bytes);

private:
    evp_md_ctx_st* context_ = nullptr;
    bool failed_ = false;
};

} // namespace orvane::launcher
