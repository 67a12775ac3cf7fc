#pragma once
// A URL value in the sense of RFC 3986, with the few operations the program needs of
// it: parsing (optionally relative to a base), file URLs built from paths, the
// decoded path and its components. Components are kept exactly as written (the path
// stays percent-encoded); nothing is normalised behind the caller's back, so a
// ".." in an absolute URL string survives parsing and can be refused by the safe
// file check.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kelmo {

class Url {
public:
    // An empty URL (no scheme, empty string). Only useful as a placeholder.
    Url() = default;

    // Parses an absolute URL ("scheme:..."). Fails (nullopt) for a string without a
    // scheme, with characters a URL may not hold (spaces, controls, non-ASCII bytes,
    // brackets outside a host), or with a "%" not followed by two hex digits.
    static std::optional<Url> parse(std::string_view text);
    // Parses `text` as a reference relative to `base` and resolves it. When `text`
    // has a scheme of its own it is absolute and no base is kept; otherwise the
    // result remembers `base` (hasBase() is true) and string() is the resolved form.
    static std::optional<Url> parse(std::string_view text, const Url& base);
    // A file URL for an absolute path, percent-encoding every byte outside the path
    // characters ("/a b" -> "file:///a%20b"). A relative path is taken against the
    // current working folder. A directory URL ends in "/".
    static Url fromFilePath(std::string_view absolutePath, bool isDirectory = false);

    // The absolute string (resolved against the base when there is one).
    const std::string& string() const { return absolute_; }
    // The text the URL was formed from (equal to string() without a base).
    const std::string& relativeString() const { return relative_; }
    bool hasBase() const { return base_ != nullptr; }
    const Url* base() const { return base_.get(); }

    const std::string& scheme() const { return scheme_; }
    bool isFileURL() const;
    // Present when the URL has an authority ("//..."); may be empty ("file:///a").
    const std::optional<std::string>& host() const { return host_; }
    // Present when the authority holds user information ("user@host"), even empty.
    const std::optional<std::string>& user() const { return user_; }
    const std::optional<std::string>& password() const { return password_; }
    // The digits after the host's ":" as written; present (possibly empty) whenever
    // the authority has a port delimiter.
    const std::optional<std::string>& port() const { return port_; }
    const std::optional<std::string>& query() const { return query_; }
    const std::optional<std::string>& fragment() const { return fragment_; }

    // The path with its escapes kept, exactly as in the URL (trailing "/" kept).
    const std::string& encodedPath() const { return path_; }
    // The percent-decoded path without a trailing "/" (except the root "/" itself);
    // empty when the escapes do not decode to valid UTF-8.
    std::string path() const;

    // The last component of the decoded path ("/a/b.cube" -> "b.cube", "/a/b/" -> "b",
    // "/" -> "/").
    std::string lastPathComponent() const;
    // The text after the last "." of the last component, without the dot; empty when
    // there is none or the only dot starts the name (".hidden").
    std::string pathExtension() const;
    // The URL of the containing folder ("file:///a/b.cube" -> "file:///a/"). The base
    // is dropped: the result is absolute.
    Url deletingLastPathComponent() const;
    // Appends one (unencoded) component, percent-encoding it; "/" inside it separates
    // further components. The base is dropped: the result is absolute.
    Url appendingPathComponent(std::string_view component, bool isDirectory = false) const;

    // Percent-decodes text; nullopt when an escape is malformed or the result is not
    // valid UTF-8.
    static std::optional<std::string> percentDecode(std::string_view text);
    // Percent-encodes every byte that may not stand in a URL path as it is.
    static std::string percentEncodePath(std::string_view text);

    // Equal when formed from the same text against an equal base (or both without).
    bool operator==(const Url& other) const;
    std::size_t hash() const;

private:
    static std::optional<Url> parseAbsolute(std::string_view text);
    void rebuildAbsolute();

    std::string absolute_;
    std::string relative_;
    std::shared_ptr<const Url> base_;
    std::string scheme_;
    std::optional<std::string> user_, password_, host_, port_;
    std::string path_;
    std::optional<std::string> query_, fragment_;
};

// The file URL of the same path with "." and ".." components and repeated slashes
// removed and no trailing slash; URLs of other kinds, and file URLs without an
// absolute path, come back unchanged. Touches no file.
Url standardizedFileURL(const Url& url);
// Whether the URL is already a file URL in that form ("file:///a/b", escapes as the
// encoding writes them), which standardizedFileURL gives back as it is. False does
// not mean the standardized URL differs.
bool isStandardizedFileURL(const Url& url);

}  // namespace kelmo

template <>
struct std::hash<kelmo::Url> {
    std::size_t operator()(const kelmo::Url& url) const noexcept { return url.hash(); }
};
