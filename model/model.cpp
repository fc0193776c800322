// The model settings of the data partitions.
#include "model/model.h"

void SetDefaultModelParams() {}
