/*
 * Splits URL text at its delimiters, resolves relative references against a base, and turns file
 * paths into URLs and back. Text being parsed passes a character check first, then splitReference
 * cuts it up, and the pieces are stored with their escapes kept; decoding waits until a caller
 * asks for a path or a name. Code that sets components one by one calls rebuildAbsolute afterwards
 * and then fills relative_, on which equality and hashing rest. The standardizing functions at the
 * end work through the public methods alone.
 */
#include "platform/core/Url.h"

#include <unistd.h>

#include <climits>
#include <vector>
#include <functional>
#include <string>

namespace kelmo {
namespace {

bool isAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
// Expects a character that isHex has accepted. In ASCII the lower-case letters come after the
// upper-case ones, so the order of the tests matters: 'c' and 'C' both give 12.
int hexValue(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a') return c - 'a' + 10;
    return c - 'A' + 10;
}
bool isUnreserved(char c) { return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool isSubDelim(char c) {
    switch (c) {
    case '!': case '$': case '&': case '\'': case '(': case ')':
    case '*': case '+': case ',': case ';': case '=':
        return true;
    default:
        return false;
    }
}
// What appendEncodedPath leaves as it is. "%", "?" and "#" are not among these, so a file name
// holding one is not taken for an escape, a query or a fragment: "a?b" becomes "a%3Fb".
bool isPathChar(char c) { return isUnreserved(c) || isSubDelim(c) || c == ':' || c == '@' || c == '/'; }

// Every byte a URL may hold literally, and well-formed escapes.
bool hasOnlyUrlCharacters(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // For "%4" at the end of the text, i + 2 equals the size, so it is refused before a
            // missing digit is read.
            if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) return false;
            i += 2;
            continue;
        }
        // Delimiters pass wherever they stand; splitReference decides whether "#", "[" or "]" is
        // in a permitted place.
        const bool reserved = c == ':' || c == '/' || c == '?' || c == '#' || c == '[' || c == ']' ||
                              c == '@' || isSubDelim(c);
        if (!isUnreserved(c) && !reserved) return false;
    }
    return true;
}

// Length of a valid scheme at the start of `text` followed by ":", or 0.
std::size_t schemeLength(std::string_view text) {
    // A scheme starts with a letter, so a valid length is at least 1 and 0 is free to mean none:
    // "1a:b" gives 0.
    if (text.empty() || !isAlpha(text[0])) return 0;
    for (std::size_t i = 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ':') return i;
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return 0;
    }
    return 0;
}

// Takes the number of continuation bytes from the lead byte, gathers six bits from each, then
// checks the code point itself. For C3 A9, n is 1 and cp starts as 3; the second byte adds 0x29,
// giving 0xE9. Empty text is valid.
bool validUtf8(std::string_view s) {
    std::size_t i = 0;
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    while (i < s.size()) {
        const unsigned char c = byte(i);
        if (c < 0x80) { ++i; continue; }
        std::size_t n;
        unsigned int cp;
        if ((c & 0xE0) == 0xC0) { n = 1; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { n = 2; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { n = 3; cp = c & 0x07; }
        else return false;
        // The last continuation byte sits at i + n, so a character cut off by the end of the text
        // is refused before the loop reads past it.
        if (i + n >= s.size()) return false;
        for (std::size_t k = 1; k <= n; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (byte(i + k) & 0x3F);
        }
        // Overlong forms, surrogates and values beyond Unicode are not UTF-8.
        if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

// Appends the text with every byte that may not stand in a URL path escaped.
void appendEncodedPath(std::string_view text, std::string& out) {
    // isStandardForm accepts only upper-case escapes, so with lower-case digits here a URL with
    // escapes would no longer be recognised as standard.
    static constexpr char digits[] = "0123456789ABCDEF";
    for (char c : text) {
        if (isPathChar(c)) {
            out += c;
        } else {
            // A plain char may be signed, and a byte such as 0xC3 would then give a negative
            // index; unsigned, it yields 12 and 3, hence "%C3".
            const auto b = static_cast<unsigned char>(c);
            out += '%';
            out += digits[b >> 4];
            out += digits[b & 0xF];
        }
    }
}

// RFC 3986 section 5.2.4.
std::string removeDotSegments(std::string_view input) {
    // Each round shortens `in`, so the loop ends. For "/a/b/../c", "/a" and "/b" move to the
    // output, "/../" cuts it back to "/a" and leaves "/c", and the result is "/a/c".
    std::string in(input);
    std::string output;
    while (!in.empty()) {
        if (in.rfind("../", 0) == 0) in.erase(0, 3);
        else if (in.rfind("./", 0) == 0) in.erase(0, 2);
        else if (in.rfind("/./", 0) == 0) in.erase(0, 2);
        else if (in == "/.") in = "/";
        else if (in.rfind("/../", 0) == 0 || in == "/..") {
            in = in.size() == 3 ? std::string("/") : in.substr(3);
            // Drops the last segment together with its slash. With nothing to drop the output
            // stays empty, so "/../a" gives "/a".
            const auto cut = output.rfind('/');
            output.erase(cut == std::string::npos ? 0 : cut);
        } else if (in == "." || in == "..") in.clear();
        else {
            // The leading slash belongs to the segment being moved. Searching from 0 would find
            // that slash, take nothing and never advance.
            const std::size_t start = in[0] == '/' ? 1 : 0;
            const auto next = in.find('/', start);
            const std::size_t take = next == std::string::npos ? in.size() : next;
            output.append(in, 0, take);
            in.erase(0, take);
        }
    }
    return output;
}

struct Parts {
    std::optional<std::string> user, password, host, port;
    std::string path;
    std::optional<std::string> query, fragment;
    bool hasAuthority = false;
};

// Splits everything after the scheme (or a whole relative reference).
std::optional<Parts> splitReference(std::string_view rest) {
    Parts parts;
    // The fragment comes off first, then the query, because both may hold delimiters of earlier
    // parts: "a#b?c" has no query, and in "//h?x=/y" the slash does not end the host.
    if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
        const auto fragment = rest.substr(hash + 1);
        if (fragment.find('#') != std::string_view::npos) return std::nullopt;
        parts.fragment = std::string(fragment);
        rest = rest.substr(0, hash);
    }
    if (const auto question = rest.find('?'); question != std::string_view::npos) {
        parts.query = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    if (parts.query && parts.query->find_first_of("[]") != std::string::npos) return std::nullopt;
    if (parts.fragment && parts.fragment->find_first_of("[]") != std::string::npos) return std::nullopt;
    if (rest.substr(0, 2) == "//") {
        parts.hasAuthority = true;
        rest.remove_prefix(2);
        const auto slash = rest.find('/');
        std::string_view authority = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
        // Only the first ":" separates user and password, so "u:p:q@h" gives "u" and "p:q". A
        // second "@" is refused below.
        if (const auto at = authority.find('@'); at != std::string_view::npos) {
            const auto info = authority.substr(0, at);
            if (info.find_first_of("[]") != std::string_view::npos) return std::nullopt;
            if (const auto colon = info.find(':'); colon != std::string_view::npos) {
                parts.user = std::string(info.substr(0, colon));
                parts.password = std::string(info.substr(colon + 1));
            } else {
                parts.user = std::string(info);
            }
            authority = authority.substr(at + 1);
        }
        if (authority.find('@') != std::string_view::npos) return std::nullopt;
        std::string_view hostText = authority;
        std::string_view portText;
        bool hasPort = false;
        // A bracketed host holds colons of its own, so the port is looked for only behind "]":
        // "[::1]:80" gives host "[::1]", brackets kept, and port "80".
        if (!authority.empty() && authority[0] == '[') {
            const auto close = authority.find(']');
            if (close == std::string_view::npos) return std::nullopt;
            hostText = authority.substr(0, close + 1);
            const auto after = authority.substr(close + 1);
            if (!after.empty()) {
                if (after[0] != ':') return std::nullopt;
                hasPort = true;
                portText = after.substr(1);
            }
        } else if (const auto colon = authority.rfind(':'); colon != std::string_view::npos) {
            hostText = authority.substr(0, colon);
            portText = authority.substr(colon + 1);
            hasPort = true;
        }
        // The last ":" was taken as the port's, so one still left, as in "a:b:80", is refused
        // unless the host is bracketed. Finding one also proves that hostText is not empty, as
        // hostText[0] requires.
        if (hostText.find(':') != std::string_view::npos && hostText[0] != '[') return std::nullopt;
        if (hostText.size() > 0 && hostText[0] != '[' && hostText.find_first_of("[]") != std::string_view::npos)
            return std::nullopt;
        for (char c : portText)
            if (!isDigit(c)) return std::nullopt;
        // The host is set for every authority, even to empty text, because rebuildAbsolute writes
        // user, password and port only along with a host. Likewise "h:" gets an empty port, so its
        // colon survives a rebuild.
        parts.host = std::string(hostText);
        if (hasPort) parts.port = std::string(portText);
    }
    if (rest.find_first_of("[]") != std::string_view::npos) return std::nullopt;
    parts.path = std::string(rest);
    return parts;
}

}  // namespace

// No dot segments are removed and the scheme keeps its case, so both strings are simply the input
// and rebuildAbsolute is not needed.
std::optional<Url> Url::parseAbsolute(std::string_view text) {
    const std::size_t schemeEnd = schemeLength(text);
    if (schemeEnd == 0 || !hasOnlyUrlCharacters(text)) return std::nullopt;
    auto parts = splitReference(text.substr(schemeEnd + 1));
    if (!parts) return std::nullopt;
    Url url;
    url.scheme_ = std::string(text.substr(0, schemeEnd));
    url.user_ = std::move(parts->user);
    url.password_ = std::move(parts->password);
    url.host_ = std::move(parts->host);
    url.port_ = std::move(parts->port);
    url.path_ = std::move(parts->path);
    url.query_ = std::move(parts->query);
    url.fragment_ = std::move(parts->fragment);
    url.absolute_ = std::string(text);
    url.relative_ = url.absolute_;
    return url;
}

std::optional<Url> Url::parse(std::string_view text) { return parseAbsolute(text); }

std::optional<Url> Url::parse(std::string_view text, const Url& base) {
    if (schemeLength(text) != 0) return parseAbsolute(text);
    // A base without a scheme, such as a default-made Url, cannot resolve anything. Empty text
    // does pass: it gives the base's URL without its fragment.
    if (base.scheme_.empty() || !hasOnlyUrlCharacters(text)) return std::nullopt;
    // A first segment with ":" but no valid scheme is not a relative reference.
    const auto firstSlash = text.find_first_of("/?#");
    if (text.substr(0, firstSlash).find(':') != std::string_view::npos) return std::nullopt;
    auto reference = splitReference(text);
    if (!reference) return std::nullopt;

    // RFC 3986 section 5.2.2, against the base's resolved components.
    Url url;
    url.scheme_ = base.scheme_;
    if (reference->hasAuthority) {
        url.user_ = reference->user;
        url.password_ = reference->password;
        url.host_ = reference->host;
        url.port_ = reference->port;
        url.path_ = removeDotSegments(reference->path);
        url.query_ = reference->query;
    } else {
        url.user_ = base.user_;
        url.password_ = base.password_;
        url.host_ = base.host_;
        url.port_ = base.port_;
        if (reference->path.empty()) {
            url.path_ = base.path_;
            url.query_ = reference->query ? reference->query : base.query_;
        } else {
            if (reference->path[0] == '/') {
                url.path_ = removeDotSegments(reference->path);
            } else {
                std::string merged;
                if (base.host_ && base.path_.empty()) {
                    merged = "/" + reference->path;
                } else {
                    // What follows the base's last slash is replaced: "/a/b" with "../c" merges to
                    // "/a/../c", which then becomes "/c".
                    const auto slash = base.path_.rfind('/');
                    merged = (slash == std::string::npos ? std::string() : base.path_.substr(0, slash + 1)) +
                             reference->path;
                }
                url.path_ = removeDotSegments(merged);
            }
            url.query_ = reference->query;
        }
    }
    url.fragment_ = reference->fragment;
    url.rebuildAbsolute();
    url.relative_ = std::string(text);
    // Holds a copy, so the result does not depend on how long the caller's base lives.
    url.base_ = std::make_shared<const Url>(base);
    return url;
}

// Writes each delimiter only when its component is present. absolute_ does not follow later
// changes to components, so this has to run after the last of them.
void Url::rebuildAbsolute() {
    std::string s;
    s.reserve(scheme_.size() + 3 + (host_ ? host_->size() : 0) + path_.size() + (query_ ? query_->size() + 1 : 0) +
              (fragment_ ? fragment_->size() + 1 : 0) + (user_ ? user_->size() + 1 : 0) +
              (password_ ? password_->size() + 1 : 0) + (port_ ? port_->size() + 1 : 0));
    s += scheme_;
    s += ':';
    if (host_) {
        s += "//";
        if (user_) {
            s += *user_;
            if (password_) s += ":" + *password_;
            s += "@";
        }
        s += *host_;
        if (port_) s += ":" + *port_;
    }
    s += path_;
    if (query_) s += "?" + *query_;
    if (fragment_) s += "#" + *fragment_;
    absolute_ = std::move(s);
}

Url Url::fromFilePath(std::string_view absolutePath, bool isDirectory) {
    std::string path(absolutePath);
    if (path.empty() || path[0] != '/') {
        std::string cwd(PATH_MAX, '\0');
        if (::getcwd(cwd.data(), cwd.size()) != nullptr) {
            // The buffer has a fixed size; without the cut at the terminating zero, the path would
            // be appended after the unused bytes.
            cwd.resize(std::char_traits<char>::length(cwd.c_str()));
            if (cwd.empty() || cwd.back() != '/') cwd += '/';
            path = cwd + path;
        } else {
            path = "/" + path;
        }
    }
    // The path is not empty here, since an empty or relative one has just gained at least a "/",
    // so back() is valid.
    if (isDirectory && path.back() != '/') path += '/';
    Url url;
    url.scheme_ = "file";
    url.host_ = std::string();
    url.path_ = percentEncodePath(path);
    url.rebuildAbsolute();
    url.relative_ = url.absolute_;
    return url;
}

bool Url::isFileURL() const {
    if (scheme_.size() != 4) return false;
    static constexpr std::string_view file = "file";
    for (std::size_t i = 0; i < 4; ++i) {
        char c = scheme_[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != file[i]) return false;
    }
    return true;
}

// Slashes are trimmed after decoding, so an escaped one at the end goes as well: "/a/%2F" gives
// "/a".
std::string Url::path() const {
    auto decoded = percentDecode(path_);
    if (!decoded) return {};
    while (decoded->size() > 1 && decoded->back() == '/') decoded->pop_back();
    return *decoded;
}

// Without a "%" no decoded copy of the path is needed; otherwise path() decodes it first, and an
// escaped slash then separates like a plain one: "/a%2Fb" gives "b".
std::string Url::lastPathComponent() const {
    if (path_.find('%') == std::string::npos) {
        // Nothing to decode: the component is cut from the path as written.
        if (!validUtf8(path_)) return {};
        std::string_view p = path_;
        while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
        if (p.empty() || p == "/") return std::string(p);
        // Without a slash rfind gives npos, and npos + 1 wraps to 0, so a bare "b" comes back
        // whole.
        return std::string(p.substr(p.rfind('/') + 1));
    }
    const std::string p = path();
    if (p.empty() || p == "/") return p;
    const auto slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string Url::pathExtension() const {
    const std::string name = lastPathComponent();
    const auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || name == "/") return {};
    return name.substr(dot + 1);
}

// Cuts the encoded path, so here an escaped slash stays part of its component: "/a/b%2Fc" gives
// "/a/". The root stays "/", and a path without a slash becomes empty. Query and fragment carry
// over.
Url Url::deletingLastPathComponent() const {
    Url url = *this;
    url.base_.reset();
    std::string p = path_;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    const auto slash = p.rfind('/');
    p = slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
    url.path_ = p;
    url.rebuildAbsolute();
    url.relative_ = url.absolute_;
    return url;
}

Url Url::appendingPathComponent(std::string_view component, bool isDirectory) const {
    // Built field by field: the source's absolute and relative strings are not copied,
    // since both are made anew (callers append to many files of one folder).
    Url url;
    url.scheme_ = scheme_;
    url.user_ = user_;
    url.password_ = password_;
    url.host_ = host_;
    url.port_ = port_;
    url.query_ = query_;
    url.fragment_ = fragment_;
    std::string& p = url.path_;
    p.reserve(path_.size() + component.size() + 2);
    p = path_;
    // Exactly one slash joins the two, whichever side brings it: "/a/" and "/b" give "/a/b". The
    // component counts as plain text, so a "%" in it becomes "%25".
    if (!component.empty()) {
        if (p.empty() || p.back() != '/') p += '/';
        std::string_view rest = component;
        while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
        appendEncodedPath(rest, p);
    }
    if (isDirectory && (p.empty() || p.back() != '/')) p += '/';
    url.rebuildAbsolute();
    url.relative_ = url.absolute_;
    return url;
}

std::optional<std::string> Url::percentDecode(std::string_view text) {
    const std::size_t firstEscape = text.find('%');
    if (firstEscape == std::string_view::npos) {
        if (!validUtf8(text)) return std::nullopt;
        return std::string(text);
    }
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])) return std::nullopt;
        out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
        i += 2;
    }
    // Checked only once everything is decoded, because one character may be spread over several
    // escapes: "%C3%A9" is valid, "%C3" alone is not.
    if (!validUtf8(out)) return std::nullopt;
    return out;
}

std::string Url::percentEncodePath(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    appendEncodedPath(text, out);
    return out;
}

bool Url::operator==(const Url& other) const {
    if (relative_ != other.relative_) return false;
    if (!base_ || !other.base_) return !base_ && !other.base_;
    return *base_ == *other.base_;
}

// Uses the same two things that operator== compares, so equal URLs hash alike; the two methods
// have to change together.
std::size_t Url::hash() const {
    std::size_t h = std::hash<std::string>{}(relative_);
    if (base_) h ^= base_->hash() + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
}

namespace {

// A file URL already in the form standardizedFileURL makes: written "file:///…" with
// nothing but the path, a path that decoding and encoding again leave as it is (its
// escapes upper case, each for a byte that must be escaped), and no ".", ".." or
// empty component and no trailing slash.
bool isStandardForm(const Url& url) {
    const std::string& path = url.encodedPath();
    if (url.hasBase() || url.scheme() != "file" || !url.host() || !url.host()->empty() || url.user() ||
        url.password() || url.port() || url.query() || url.fragment() || path.size() < 2 || path.front() != '/' ||
        path.back() == '/' || url.string().size() != 7 + path.size())
        return false;
    const auto upperHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
    std::size_t start = 1;
    // Goes one step past the end so that the last component, which no slash follows, is checked
    // too; the guards on i keep that step from reading path[i].
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] == '%') {
            if (i + 2 >= path.size() || !upperHex(path[i + 1]) || !upperHex(path[i + 2])) return false;
            const char byte = static_cast<char>(hexValue(path[i + 1]) * 16 + hexValue(path[i + 2]));
            // "%41" stands for "A", which encoding would write plainly, so such a path would not
            // come back the same.
            if (byte == '\0' || isPathChar(byte)) return false;
            i += 2;
            continue;
        }
        if (i < path.size() && !isPathChar(path[i])) return false;
        if (i < path.size() && path[i] != '/') continue;
        const std::string_view part(path.data() + start, i - start);
        if (part.empty() || part == "." || part == "..") return false;
        start = i + 1;
    }
    return true;
}

}  // namespace

bool isStandardizedFileURL(const Url& url) { return isStandardForm(url); }

// Rebuilds the URL from its decoded path alone, so host, query and fragment do not carry over.
// "/a/./b//../c" collects a and b, drops b at "..", adds c and gives "/a/c". As decoding comes
// first, "%2E%2E" counts as "..". A path that does not decode is empty, and the URL comes back
// unchanged.
Url standardizedFileURL(const Url& url) {
    if (isStandardForm(url)) return url;
    const std::string path = url.path();
    if (!url.isFileURL() || path.empty() || path.front() != '/') return url;
    std::vector<std::string> parts;
    std::size_t start = 1;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        std::string part = path.substr(start, slash - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        start = slash + 1;
    }
    std::string clean;
    for (const auto& part : parts) clean += "/" + part;
    return Url::fromFilePath(clean.empty() ? "/" : clean);
}

}  // namespace kelmo
