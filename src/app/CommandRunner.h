#pragma once
// What each command of the table does when the user chooses it: a studio
// operation, an opener of the application, or a project operation handed in. A
// command runs only while the table, computed anew, shows it enabled, so a shortcut
// that slips past a stale menu does nothing.
#include <functional>
#include <string>
#include <vector>

#include "app/Commands.h"
#include "studio/Studio.h"

namespace kelmo {

class Kelmo;

class CommandRunner {
public:
    struct Environment {
        std::function<void(const std::string& path)> openFile;  // the notices, in their application
        std::function<void()> quit;
        std::string noticesPath;  // empty: the program has no notices file
    };

    CommandRunner(Kelmo& kelmo, Environment environment);

    // Runs the command when the current state allows it; true when it ran.
    bool run(Command command);
    // An entry of Open Recent (the File menu's and the Project menu's).
    void openRecent(const Url& url);

    CommandTable table() const;
    bool hasNotices() const { return !environment_.noticesPath.empty(); }

private:
    void chooseAndAddFiles();
    void startNewProject();

    Kelmo& kelmo_;
    Environment environment_;
};

}  // namespace kelmo
