/*
 * Builds the single shared instance on first use and returns it by reference.
 */
#include "ProgramValues.h"

TProgramValues& Program()
{
    static TProgramValues values;
    return values;
}
