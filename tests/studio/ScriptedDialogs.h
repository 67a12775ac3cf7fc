#pragma once
// Panels and alerts answered from a script: each call takes the next answer queued
// for its kind and notes what it was shown. A panel without an answer is cancelled;
// an alert without one is answered by its cancel button.
#include <deque>
#include <functional>
#include <vector>

#include "platform/dispatch/Cancellation.h"
#include "studio/ProjectDialogs.h"

namespace kelmo::test {

class ScriptedDialogs final : public ProjectDialogs {
public:
    std::vector<OpenPanel> opened;
    std::vector<SavePanel> saved;
    std::vector<FolderPanel> folders;
    std::vector<Alert> alerts;

    void answerOpen(std::vector<Url> urls) { openAnswers_.push_back(std::move(urls)); }
    void answerSave(Url url) { saveAnswers_.push_back(std::move(url)); }
    void answerFolder(Url folder, std::string name) { folderAnswers_.push_back({std::move(folder), std::move(name)}); }
    // The button of that title is pressed.
    void answerAlert(std::string button) { alertAnswers_.push_back(std::move(button)); }
    bool drained() const {
        return openAnswers_.empty() && saveAnswers_.empty() && folderAnswers_.empty() && alertAnswers_.empty();
    }

    std::vector<Url> choose(const OpenPanel& panel) override {
        opened.push_back(panel);
        return next(openAnswers_);
    }
    Url chooseSaveLocation(const SavePanel& panel) override {
        saved.push_back(panel);
        return next(saveAnswers_);
    }
    FolderChoice chooseProjectFolder(const FolderPanel& panel) override {
        folders.push_back(panel);
        return next(folderAnswers_);
    }
    std::size_t ask(const Alert& alert) override {
        alerts.push_back(alert);
        if (alertAnswers_.empty()) return alert.cancelButton.value_or(0);
        const std::string button = alertAnswers_.front();
        alertAnswers_.pop_front();
        for (std::size_t i = 0; i < alert.buttons.size(); ++i)
            if (alert.buttons[i] == button) return i;
        return alert.cancelButton.value_or(0);
    }

private:
    template <class T>
    static T next(std::deque<T>& answers) {
        if (answers.empty()) throw Cancelled{};
        T answer = std::move(answers.front());
        answers.pop_front();
        return answer;
    }

    std::deque<std::vector<Url>> openAnswers_;
    std::deque<Url> saveAnswers_;
    std::deque<FolderChoice> folderAnswers_;
    std::deque<std::string> alertAnswers_;
};

}  // namespace kelmo::test
