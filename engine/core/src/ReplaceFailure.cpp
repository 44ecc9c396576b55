/*
 * Turns the step at which replacing a file stopped into an error message for the user. Where the
 * outcome's error number is used, it is translated with strerror().
 */
#include "ReplaceFailure.h"

#include <cstring>

namespace orvane::fs {

Error replaceFailure(const platform::ReplaceOutcome& outcome, const std::filesystem::path& file)
{
    switch (outcome.step) {
    case platform::ReplaceStep::NotRegular:
        // makeError() yields a failed result, and error() takes the plain Error out of it.
        return makeError("'{}' is not a regular file", file.string()).error();
    case platform::ReplaceStep::ReadOnly:
        return makeError("'{}' is read-only", file.string()).error();
    case platform::ReplaceStep::Create:
        return makeError("cannot create a file beside '{}': {}", file.string(), std::strerror(outcome.error)).error();
    case platform::ReplaceStep::Write:
        // The reason tells a full disk from a file-size limit or a failing device.
        return makeError("failed writing '{}': {}", file.string(), std::strerror(outcome.error)).error();
    case platform::ReplaceStep::KeepRights:
        return makeError("cannot keep the access rights of '{}': {}", file.string(), std::strerror(outcome.error))
            .error();
    // These steps share the general message, which gives no system reason. Done is listed only to
    // cover the enumeration, as callers are expected to bring a failed outcome.
    case platform::ReplaceStep::Done:
    case platform::ReplaceStep::Rename:
        break;
    }
    return makeError("cannot replace '{}'", file.string()).error();
}

} // namespace orvane::fs
