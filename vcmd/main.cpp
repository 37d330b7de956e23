// vcmd: the command interpreter that COMSPEC names.
int main() { return 1; }
