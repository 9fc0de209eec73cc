#pragma once
// Fills the base forms' hooks that the windows of this library serve: the solar date
// pickers and the shared help window. Called once at start-up.
void InstallFormsHooks();
