// The checks of the validator's table (check_table.cpp), each a function of the child process.
// The checks before CheckFileLoad work from the file; those after it on the loaded DLL.
#pragma once

#include "check_context.h"

namespace hostsim {

// The file: checks_file.cpp
CheckOutcome CheckFileFormat(CheckContext& context);
CheckOutcome CheckFileExport(CheckContext& context);
CheckOutcome CheckFileImports(CheckContext& context);
CheckOutcome CheckFileLoad(CheckContext& context);
CheckOutcome CheckFileLoadRunsNoCode(CheckContext& context);

// The entry: checks_entry.cpp
CheckOutcome CheckEntryInit(CheckContext& context);
CheckOutcome CheckEntryRegistration(CheckContext& context);
// checks_convention.cpp
CheckOutcome CheckEntryConvention(CheckContext& context);
CheckOutcome CheckEntryOtherCodes(CheckContext& context);
CheckOutcome CheckEntryClear(CheckContext& context);
CheckOutcome CheckEntryRepeat(CheckContext& context);

// The handler, message by message: checks_handler.cpp
CheckOutcome CheckHandlerInstances(CheckContext& context);
CheckOutcome CheckHandlerAnswers(CheckContext& context);
CheckOutcome CheckHandlerUnknownCodes(CheckContext& context);
CheckOutcome CheckHandlerTarget(CheckContext& context);
CheckOutcome CheckHandlerNoHostCalls(CheckContext& context);
// checks_records.cpp
CheckOutcome CheckHandlerRecords(CheckContext& context);

// Resources: checks_resources.cpp
CheckOutcome CheckResourcesHeap(CheckContext& context);
CheckOutcome CheckResourcesInstanceMemory(CheckContext& context);
CheckOutcome CheckResourcesGdi(CheckContext& context);

// Cost: checks_cost.cpp
CheckOutcome CheckCostFrameBudget(CheckContext& context);

// Robustness: checks_robust.cpp
CheckOutcome CheckRobustTwoInstances(CheckContext& context);
CheckOutcome CheckRobustRandomMessages(CheckContext& context);
// checks_independence.cpp
CheckOutcome CheckRobustIndependentInstances(CheckContext& context);
CheckOutcome CheckRobustNoMemory(CheckContext& context);
CheckOutcome CheckRobustManyInstances(CheckContext& context);
// The last of every run: it unloads the DLL.
CheckOutcome CheckRobustUnload(CheckContext& context);

}  // namespace hostsim
