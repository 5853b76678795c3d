#pragma once

// The program's resources (zamverter.rc). The program's icon has the lowest number, so that the
// shell shows it for the file.
#define ZAM_IDI_PROGRAM 1
#define ZAM_IDI_OPEN 2
#define ZAM_IDI_EXIT 3
