#include "ParentWindow.h"

// No window: a null parent makes the editor draw in memory only.
ParentWindow::ParentWindow() = default;

ParentWindow::~ParentWindow() = default;

void ParentWindow::pump()
{}
