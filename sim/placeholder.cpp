// placeholder so the simulator library has a source until it lands
