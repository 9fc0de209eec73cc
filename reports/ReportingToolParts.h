#pragma once
// Joins the reporting tool's parts to each other: the main window, the column designer
// frame, the preview, the dialogs and the layout builder each reach the others only
// through their hooks; this fills them all. Called once at start-up.
void InstallReportingToolParts();
