// The publishing itself: a block filled from the options, kept until a stop or a deadline, its
// numbers moved on each tick.
#pragma once

#include <windows.h>

#include "options.h"
#include "shared_block.h"

namespace blockpub {

class Publisher {
public:
    // Fills `block` from the options and keeps it.
    Publisher(const Options& options, SharedBlock block);

    // Returns when `stop` is set or the options' seconds have passed.
    void Run(HANDLE stop);

private:
    void Tick();

    Options options_;
    SharedBlock block_;
};

}  // namespace blockpub
