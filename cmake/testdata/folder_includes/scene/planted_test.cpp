// Tests may include any folder: the check leaves them alone.
#include "framework/app/app.h"
