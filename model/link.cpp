// The link table: which partitions share each kind of model parameter.
#include "model/model.h"

int InitializeLinks()
{
    return 0;
}
