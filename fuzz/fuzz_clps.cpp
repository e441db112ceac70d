// Any list of parameters -> settings and messages; the settings keep the clp rules.
#include "Clps.h"
#include "FuzzCheck.h"
#include "Texts.h"

#include <fuzzer/FuzzedDataProvider.h>

using namespace kest4;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *bytes, std::size_t size) {
    FuzzedDataProvider data(bytes, size);
    const char separator = data.ConsumeBool() ? '/' : '\\';
    std::vector<std::string> parameters;
    const std::size_t count = data.ConsumeIntegralInRange<std::size_t>(0, 10);
    for (std::size_t i = 0; i < count; ++i)
        parameters.push_back(data.ConsumeRandomLengthString(60));

    const ClpOutcome outcome = takeClps(parameters, separator);
    const QuestionSettings defaults = defaultQuestionSettings(separator);
    const QuestionSettings &s = outcome.settings;

    // The folder ends in the separator unless it is empty (the current folder).
    FUZZ_CHECK(s.QuestionPath.empty() || s.QuestionPath.back() == separator);
    // Each clp is cut to 35 characters: a name keeps at most 32 of them, a
    // folder 32 and its separator.
    FUZZ_CHECK(s.QuestionFileName == defaults.QuestionFileName ||
               s.QuestionFileName.size() <= 32 * 4);
    FUZZ_CHECK(cutClp(cutClp(s.QuestionFileName)) == cutClp(s.QuestionFileName));
    // At most one message for too many clps and one for each clp taken.
    const bool tooMany = parameters.size() > kMaxClps;
    FUZZ_CHECK(outcome.messages.size() <=
               (tooMany ? 1 : 0) + std::min(parameters.size(), kMaxClps));
    if (tooMany)
        FUZZ_CHECK(!outcome.messages.empty() && outcome.messages.front() == kTooManyClpsMessage);
    // The sentinel first: nothing applied.
    if (!parameters.empty() && cutClp(parameters.front()) == kNoClpSentinel) {
        FUZZ_CHECK(s.QuestionPath == defaults.QuestionPath);
        FUZZ_CHECK(s.QuestionFileName == defaults.QuestionFileName);
        FUZZ_CHECK(!s.DirectFile);
        FUZZ_CHECK(outcome.messages.size() == (tooMany ? 1u : 0u));
    }
    // Direct opening only from a clp that begins QFD in any case.
    bool qfd = false;
    for (std::size_t i = 0; i < std::min(parameters.size(), kMaxClps); ++i) {
        const std::string &p = parameters[i];
        qfd = qfd || (p.size() >= 3 && (p[0] == 'q' || p[0] == 'Q') &&
                      (p[1] == 'f' || p[1] == 'F') && (p[2] == 'd' || p[2] == 'D'));
    }
    if (parameters.empty() || cutClp(parameters.front()) != kNoClpSentinel)
        FUZZ_CHECK(s.DirectFile == qfd);
    // Each cut is at most 35 characters and a prefix of its parameter.
    for (const std::string &p : parameters) {
        const std::string cut = cutClp(p);
        FUZZ_CHECK(p.compare(0, cut.size(), cut) == 0);
        FUZZ_CHECK(cut.size() <= 35 * 4);
        FUZZ_CHECK(cut.size() == p.size() || cut.size() >= 35);
    }
    return 0;
}
