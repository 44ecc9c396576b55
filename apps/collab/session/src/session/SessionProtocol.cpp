/*
 * Holds the small rules of the session protocol: the reasons given for a refusal, participant
 * colours, which presence is accepted and what of it is kept, how chat text is cut, and the
 * password check. The functions share no mutable state, so they can be called in any order.
 */
#include <orvane/collab/SessionProtocol.h>

#include <array>

#include <QCryptographicHash>
#include <nlohmann/json.hpp>
#include <openssl/crypto.h>

#include <orvane/core/JsonObjectReader.h>
#include <orvane/core/JsonText.h>

namespace orvane::collab {
namespace {

constexpr std::array<const char*, 8> kParticipantColors = {
    "#f2a03d", "#4fb3ff", "#7bd88f", "#ff6b9a", "#c792ea", "#ffd166", "#5ce1e6", "#ff8c66",
};

bool threeNumbers(const nlohmann::json& value)
{
    if (!value.is_array() || value.size() != 3) {
        return false;
    }
    for (const nlohmann::json& element : value) {
        if (!element.is_number()) {
            return false;
        }
    }
    return true;
}

} // namespace

QString versionMismatchReason()
{
    return QStringLiteral("This session uses a different Orvane version (protocol %1).").arg(kProtocolVersion);
}

QString wrongPasswordReason()
{
    return QStringLiteral("Wrong session password.");
}

QString sessionFullReason()
{
    return QStringLiteral("The session is full.");
}

QString participantColor(int id)
{
    // The low three bits of id - 1, computed without overflow for any int.
    const auto index = (static_cast<unsigned>(id) - 1u) & 7u;
    // Ids 1 to 8 take the entries in order and 9 starts over; 0 wraps round to index 7. The mask
    // fits a table of exactly eight.
    return QString::fromLatin1(kParticipantColors[index]);
}

bool presenceAcceptable(const nlohmann::json& presence)
{
    if (!presence.is_object()) {
        // Presence that is no object passes here, and storedPresence() turns it into an empty
        // object.
        return true;
    }
    for (const char* key : {"p", "f"}) {
        const nlohmann::json* member = jsonMember(presence, key);
        // Either vector may be missing, but one that is there must be three numbers.
        if (member != nullptr && !threeNumbers(*member)) {
            return false;
        }
    }
    return jsonTextMember(presence, "s").has_value();
}

nlohmann::json storedPresence(const nlohmann::json& presence)
{
    nlohmann::json stored = nlohmann::json::object();
    if (presence.is_object()) {
        for (const char* key : {"p", "f", "s"}) {
            // Members under other keys are dropped, and values are copied without a check of their
            // own.
            if (const nlohmann::json* member = jsonMember(presence, key)) {
                stored[key] = *member;
            }
        }
    }
    return stored;
}

QString relayedChatText(const QString& text)
{
    // Cut before trimming, so text that starts with kMaxChatLength spaces comes out empty whatever
    // follows them.
    return text.left(kMaxChatLength).trimmed();
}

bool sessionPasswordMatches(const QString& password, const QString& given)
{
    // Hashing gives both sides 32 bytes whatever the passwords' lengths, so the comparison reads
    // equal sizes and its time does not tell where they differ.
    const QByteArray expected = QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256);
    const QByteArray offered = QCryptographicHash::hash(given.toUtf8(), QCryptographicHash::Sha256);
    return CRYPTO_memcmp(expected.constData(), offered.constData(), static_cast<std::size_t>(expected.size())) == 0;
}

} // namespace orvane::collab
