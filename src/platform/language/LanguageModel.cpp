/*
 * Supplies one stateless model object, made on first use and shared by all callers, that answers
 * each request with none before `respond` returns.
 */
#include "platform/language/LanguageModel.h"

namespace kelmo {

namespace {

class NoLanguageModel final : public LanguageModel {
public:
    ModelAvailability availability() const override { return ModelAvailability::unavailable; }
    void respond(LanguageRequest, Reply reply) override { reply(std::nullopt); }
};

}  // namespace

std::shared_ptr<LanguageModel> systemLanguageModel() {
    static const auto model = std::make_shared<NoLanguageModel>();
    return model;
}

}  // namespace kelmo
