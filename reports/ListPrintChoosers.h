#pragma once
// Connects the standard list form's print command to the two report choosers: the one
// over the designs stored in REPORTS and the shared one over the form's layout files.

void InstallListPrintChoosers();
