## z8stack: each item of z8adapter's Python output, as its repr.
import sigrokdecode as srd


class Decoder(srd.Decoder):
    api_version = 3
    id = 'z8stack'
    name = 'z8stack'
    longname = 'z8adapter Python output'
    desc = "Shows z8adapter's Python output (for tests)."
    license = 'gplv3+'
    inputs = ['z8adapter']
    outputs = []
    tags = ['Debug/trace']
    annotations = (('item', 'Item'),)

    def reset(self):
        pass

    def start(self):
        self.out_ann = self.register(srd.OUTPUT_ANN)

    def decode(self, ss, es, data):
        self.put(ss, es, self.out_ann, [0, [repr(data)]])
