// Placeholder until the command interpreter lands.
int VcmdPlaceholder() { return 0; }
