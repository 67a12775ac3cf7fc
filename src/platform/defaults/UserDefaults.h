#pragma once
// The user-defaults store: small named records that outlive the program (the working
// set, recent projects, a few switches). Keys are used exactly as the program names
// them. Values are stored as bytes; the typed accessors read and write a text form.
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kelmo {

class UserDefaults {
public:
    virtual ~UserDefaults() = default;

    virtual std::optional<std::string> data(const std::string& key) const = 0;
    // Returns false when the value could not be stored.
    virtual bool setData(const std::string& key, const std::string& value) = 0;
    virtual void remove(const std::string& key) = 0;

    // A Boolean stored with setBool; `fallback` when absent or unreadable.
    bool boolValue(const std::string& key, bool fallback) const;
    bool setBool(const std::string& key, bool value) { return setData(key, value ? "true" : "false"); }
    std::optional<std::string> string(const std::string& key) const { return data(key); }
    bool setString(const std::string& key, const std::string& value) { return setData(key, value); }
};

// One file per key in a folder (the XDG config folder in the application), each
// written whole to a temporary file and renamed into place, so a crash mid-write never
// leaves a torn record and a large record is rewritten alone. Every write first
// removes the temporaries that killed writes left in the folder.
class FileUserDefaults final : public UserDefaults {
public:
    explicit FileUserDefaults(std::filesystem::path folder);
    // "$XDG_CONFIG_HOME/Kelmo" or "~/.config/Kelmo".
    static std::filesystem::path standardFolder();

    std::optional<std::string> data(const std::string& key) const override;
    bool setData(const std::string& key, const std::string& value) override;
    void remove(const std::string& key) override;

    const std::filesystem::path& folder() const { return folder_; }

private:
    std::filesystem::path fileFor(const std::string& key) const;
    std::filesystem::path folder_;
    mutable std::mutex mutex_;
};

// Kept in memory only: for tests.
class MemoryUserDefaults final : public UserDefaults {
public:
    std::optional<std::string> data(const std::string& key) const override;
    bool setData(const std::string& key, const std::string& value) override;
    void remove(const std::string& key) override;
    // Every key stored, in order; and how many values were stored in all.
    std::vector<std::string> keys() const;
    std::size_t writes() const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string> values_;
    std::size_t writes_ = 0;
};

}  // namespace kelmo
