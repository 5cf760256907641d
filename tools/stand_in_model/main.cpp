// Placeholder until the stand-in model server lands.
int main() { return 0; }
