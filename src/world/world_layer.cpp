// Keeps the world library non-empty while it grows.
