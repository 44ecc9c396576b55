#include <orvane/collab/ParticipantName.h>

namespace orvane::collab {

QString sanitizeName(const QString& name, QStringView whenEmpty)
{
    const QString trimmed = name.trimmed();
    QString kept;
    kept.reserve(kMaxNameLength);
    for (const QChar unit : trimmed) {
        if (kept.size() == kMaxNameLength) {
            break;
        }
        // Every category but the "Other" ones (control, format, surrogate, private
        // use, unassigned); a lone surrogate half is Other_Surrogate.
        if (unit.isPrint()) {
            kept.append(unit);
        }
    }
    return kept.isEmpty() ? whenEmpty.toString() : kept;
}

} // namespace orvane::collab
