// Model specification: the model settings of every data partition with their
// defaults and the genetic codes, the lset, prset and report commands with
// their partition selection, the link table, model sameness, the numbering
// of model parameters and the model printout.
#pragma once

#include "shell/shell.h"

// ---------------------------------------------------------------------------
// Model settings of the partitions
// ---------------------------------------------------------------------------
void SetDefaultModelParams();

// ---------------------------------------------------------------------------
// Link table
// ---------------------------------------------------------------------------
int InitializeLinks();
