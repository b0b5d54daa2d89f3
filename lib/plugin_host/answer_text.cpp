#include "answer_text.h"

namespace plugin_host {

std::string AnswerText(ResultCode answer) {
    const char* name = answer == ResultOk          ? "ok"
                       : answer == ResultUnhandled ? "unhandled"
                       : answer == ResultNoMemory  ? "no memory"
                                                   : nullptr;
    return std::to_string(answer) + (name ? std::string(" (") + name + ")" : "");
}

}  // namespace plugin_host
