// Sample summaries: sump, sumt, plot, comparetree, and the tree and translate
// commands that read the trees blocks of sample files.
#pragma once

#include "shell/shell.h"
