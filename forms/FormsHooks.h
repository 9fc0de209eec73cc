#pragma once
// Fills the base forms' hooks that the windows of this library serve (the solar date
// pickers, the shared help window and the language dictionary editor) and registers
// the library's dialogs with the form openers, so that code below this library opens them by class name
// (FindFormClass("TFDYSec")). Called once at start-up.
void InstallFormsHooks();
