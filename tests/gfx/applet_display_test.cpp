// Placeholder until the applet tests land.
