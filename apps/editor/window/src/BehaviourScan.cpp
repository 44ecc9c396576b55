/*
 * Finds the names a C++ source declares with the ORVANE_BEHAVIOUR macro, by scanning its text
 * rather than parsing C++. A file's bytes are read up to a limit, stripped of comments, and
 * searched for the macro followed by one identifier in parentheses; a separate step picks one name
 * from the list that results. Nothing is kept between calls, and a file that cannot be opened
 * gives the same empty list as one that declares nothing.
 */
#include <orvane/editor/BehaviourScan.h>

#include <algorithm>
#include <fstream>

namespace orvane::editor {

namespace {

constexpr std::string_view kBehaviourMacro = "ORVANE_BEHAVIOUR";
// Behaviour declarations sit far earlier in any real source.
constexpr std::streamsize kMaxSourceBytes = 16 * 1024 * 1024;

bool isWordCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool isSpaceCharacter(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The text with each comment turned into one space, as the compiler sees it. An
// unterminated block comment is left as text.
std::string withoutComments(std::string_view source)
{
    std::string text;
    text.reserve(source.size());
    std::size_t i = 0;
    while (i < source.size()) {
        // compare() shortens its range at the end of the text, so a lone last '/' is compared as
        // one character and copied as text.
        if (source.compare(i, 2, "//") == 0) {
            const std::size_t end = source.find('\n', i);
            // The newline itself is not consumed: the next round copies it, so the line after the
            // comment stays a line of its own.
            i = end == std::string_view::npos ? source.size() : end;
            text.push_back(' ');
            continue;
        }
        if (source.compare(i, 2, "/*") == 0) {
            if (const std::size_t end = source.find("*/", i + 2); end != std::string_view::npos) {
                i = end + 2;
                text.push_back(' ');
                continue;
            }
        }
        text.push_back(source[i++]);
    }
    return text;
}

std::size_t skipSpaces(std::string_view text, std::size_t i)
{
    while (i < text.size() && isSpaceCharacter(text[i])) {
        ++i;
    }
    return i;
}

} // namespace

std::vector<std::string> declaredBehaviours(std::string_view source)
{
    const std::string text = withoutComments(source);
    const std::string_view view = text;
    std::vector<std::string> names;
    for (std::size_t at = view.find(kBehaviourMacro); at != std::string_view::npos;
         at = view.find(kBehaviourMacro, at + 1)) {
        // Skips a longer word that merely ends in the macro's name, such as MY_ORVANE_BEHAVIOUR. A
        // longer word that begins with it fails the '(' test below.
        if (at > 0 && isWordCharacter(view[at - 1])) {
            continue;
        }
        std::size_t i = skipSpaces(view, at + kBehaviourMacro.size());
        if (i >= view.size() || view[i] != '(') {
            continue;
        }
        i = skipSpaces(view, i + 1);
        const std::size_t nameStart = i;
        if (i >= view.size() || !(isWordCharacter(view[i]) && !(view[i] >= '0' && view[i] <= '9'))) {
            continue;
        }
        while (i < view.size() && isWordCharacter(view[i])) {
            ++i;
        }
        const std::size_t nameEnd = i;
        i = skipSpaces(view, i);
        // Only a single plain identifier counts: "(Door)" and "( Door )" give Door, while
        // "(game::Door)" and "(Door, 1)" stop at ':' or ',' and are skipped.
        if (i >= view.size() || view[i] != ')') {
            continue;
        }
        names.emplace_back(view.substr(nameStart, nameEnd - nameStart));
    }
    return names;
}

std::vector<std::string> behavioursDeclaredIn(const std::filesystem::path& file)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        return {};
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return {};
    }
    std::string text(std::size_t(kMaxSourceBytes), '\0');
    in.read(text.data(), kMaxSourceBytes);
    // A file shorter than the buffer ends the read early and sets the stream's fail state;
    // gcount() still holds the bytes that arrived, so the unused zeros are cut off here.
    text.resize(std::size_t(in.gcount()));
    return declaredBehaviours(std::string_view(text));
}

std::string chosenBehaviour(const std::vector<std::string>& declared, std::string_view fileBaseName)
{
    if (declared.empty()) {
        return {};
    }
    // The name that matches the file wins wherever it stands: from Door and Lift, the base name
    // "Lift" gives Lift, and "Other" gives Door, the first declared.
    if (std::ranges::find(declared, fileBaseName) != declared.end()) {
        return std::string(fileBaseName);
    }
    return declared.front();
}

} // namespace orvane::editor
