##
## z8stack: a test decoder stacked on z8adapter that shows its Python output as annotations,
## one a line, so that sigrok-cli can print what a decoder stacked on z8adapter receives.
##
from .pd import Decoder
