"""Helpers of the planted fixtures (stdlib only): imported by the *_plant.py
generators, which run with this folder on their path."""

COMPLEMENT = {"A": "T", "C": "G", "G": "C", "T": "A"}
TRANSITION = {"A": "G", "G": "A", "C": "T", "T": "C"}


def revcomp(s):
    return "".join(COMPLEMENT[c] for c in reversed(s))


def mutate(s, every):
    """s with a transition every `every` letters, none in the first every // 2."""
    return "".join(TRANSITION[c] if i % every == every // 2 else c for i, c in enumerate(s))


def write(path, records):
    with open(path, "w") as f:
        for name, seq in records:
            f.write(">%s\n" % name)
            for i in range(0, len(seq), 60):
                f.write(seq[i:i + 60] + "\n")
