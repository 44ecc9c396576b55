#include "PendingLinks.h"

#include <algorithm>

#include <QFile>
#include <QFileInfo>

#include <orvane/core/Log.h>
#include <orvane/launcher/ZipExtract.h>

#include "InsideRoot.h"

namespace orvane::launcher {

Result<std::uint32_t> resolvePendingLinks(const QString& root, std::vector<PendingLink>& pending, std::uint64_t& budget,
                                          FunctionRef<void(const QString&, std::uint64_t)> copied)
{
    std::uint32_t copies = 0;
    bool overBudget = false;
    std::erase_if(pending, [&](const PendingLink& link) {
        const QFileInfo target(link.targetPath);
        if (overBudget || !target.isFile() || !isInsideRoot(root, link.targetPath)) {
            return false;
        }
        const auto size = static_cast<std::uint64_t>(std::max<qint64>(target.size(), 0));
        if (size > budget) {
            overBudget = true;
            return false;
        }
        QFile::remove(link.linkPath);
        if (!QFile::copy(link.targetPath, link.linkPath)) {
            return false;
        }
        budget -= size;
        ++copies;
        copied(link.linkPath, size);
        return true;
    });
    if (overBudget) {
        return makeError("archive expands beyond the allowed size");
    }
    return copies;
}

Result<std::uint32_t> materialiseLinks(const QString& root, std::vector<PendingLink>& pending, std::uint64_t budget,
                                       FunctionRef<void(const QString&, std::uint64_t)> copied)
{
    std::uint32_t links = 0;
    for (int pass = 0; pass < kMaxLinkDepth && !pending.empty(); ++pass) {
        Result<std::uint32_t> resolved = resolvePendingLinks(root, pending, budget, copied);
        if (!resolved) {
            return std::unexpected(resolved.error());
        }
        links += *resolved;
    }
    for (const PendingLink& link : pending) {
        log::warn("Launcher", "skipping link {} (target {} missing)", link.linkPath.toStdString(),
                  link.targetPath.toStdString());
    }
    return links;
}

} // namespace orvane::launcher
