abc
de
